// The shell's own command groups: events, application information, resources.
#pragma once

#include "runtime/core/app_context.hpp"
#include "runtime/core/command.hpp"

namespace velumetra::runtime {

class Application;

void register_event_commands(CommandRegistry& registry, Application& app);
void register_app_info_commands(CommandRegistry& registry, const Identity& identity);
void register_resource_commands(CommandRegistry& registry);

}  // namespace velumetra::runtime
