// The program's parts on the builder that runs them: its services, in order, and its hooks.
// The run and the tests take them from here, so both meet the same commands.
#pragma once

#include "runtime/core/application.hpp"
#include "services/common/message_list_limits.hpp"
#include "services/updater/updater_config.hpp"

namespace velumetra::shell {

runtime::Builder assemble_program(services::updater::UpdaterSettings updater,
                                  services::ListLimits list_limits = services::kListLimits);

}  // namespace velumetra::shell
