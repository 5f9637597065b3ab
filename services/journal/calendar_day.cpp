/*
 * Converts between the local clock, "YYYY-MM-DD" text and a plain day count. Once a date is a Day
 * it carries no time or zone, so adding or subtracting days is not disturbed by clock changes.
 */
#include "services/journal/calendar_day.hpp"

#include <time.h>

#include <charconv>
#include <cstdio>

namespace velumetra::services::journal {

namespace {

// The whole text must be consumed: a stop before its end gives nothing, as does an overflow.
std::optional<int> digits(std::string_view text) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

Day local_today() {
  const std::time_t now = ::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0: 2025-03-14 arrives as 125, 2 and 14.
  return Day(std::chrono::year(local.tm_year + 1900) /
             std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
             std::chrono::day(static_cast<unsigned>(local.tm_mday)));
}

std::optional<Day> read_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Each character is tested because from_chars takes a minus sign: "-001" would otherwise pass as
  // a year.
  for (const std::size_t at : {0u, 5u, 8u}) {
    const auto width = at == 0 ? 4 : 2;
    for (std::size_t i = at; i < at + width; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
  }
  const auto year = digits(text.substr(0, 4));
  const auto month = digits(text.substr(5, 2));
  const auto day = digits(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Turns down days the calendar lacks, such as 2025-02-29.
  if (!date.ok()) return std::nullopt;
  return Day(date);
}

std::string day_text(Day day) {
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace velumetra::services::journal
