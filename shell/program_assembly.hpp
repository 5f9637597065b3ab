// The program's parts on the builder that runs them: its services, in order, and its hooks.
// The run and the tests take them from here, so both meet the same commands.
#pragma once

#include <optional>

#include "runtime/core/application.hpp"
#include "services/common/message_list_limits.hpp"
#include "services/journal/calendar_day.hpp"
#include "services/updater/updater_config.hpp"
#include "shell/power_order.hpp"

namespace velumetra::shell {

// `list_limits`: how long the list and its texts may grow. `start_order`: the order this start
// was given on the command line, handed to the program already running on the display, or run by
// this one once its control page is ready. `today`: the day the journal counts a flash on.
runtime::Builder assemble_program(services::updater::UpdaterSettings updater,
                                  services::ListLimits list_limits = services::kListLimits,
                                  std::optional<PowerOrder> start_order = std::nullopt,
                                  services::journal::Today today = services::journal::local_today);

}  // namespace velumetra::shell
