// Days as the journal counts them: a date of the local calendar, written "YYYY-MM-DD".
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velumetra::services::journal {

using Day = std::chrono::sys_days;
// Which day it is now; read at each flash, so a run that passes midnight counts the new day.
using Today = std::function<Day()>;

// The date of the local calendar (the TZ rules of the process) at this moment.
Day local_today();

// "2025-03-14"; nothing for anything else, a date that does not exist included.
std::optional<Day> read_day(std::string_view text);
std::string day_text(Day day);

}  // namespace velumetra::services::journal
