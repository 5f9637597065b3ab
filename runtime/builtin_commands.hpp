// The shell's own command groups: events and application information.
#pragma once

#include "runtime/command.hpp"

namespace velumetra::runtime {

class Application;

void register_event_commands(CommandRegistry& registry, Application& app);
void register_app_info_commands(CommandRegistry& registry, const Application& app);

}  // namespace velumetra::runtime
