// The shell's own commands: a page listens to the events sent to its window, and sends events
// to another window. A listener goes with its page (a reload, a crash), never by itself.
#pragma once

#include "runtime/core/command.hpp"

namespace velumetra::runtime {

class Application;

void register_event_commands(CommandRegistry& registry, Application& app);

}  // namespace velumetra::runtime
