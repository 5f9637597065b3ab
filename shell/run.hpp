#pragma once

#include <optional>

#include "shell/power_order.hpp"

namespace velumetra::shell {

// Assembles the application from its compiled-in configuration and runs it; `start_order` is
// the order this start was given (see assemble_program). Returns only if the run loop does;
// the process normally ends from inside it.
void run(std::optional<PowerOrder> start_order = std::nullopt);

// For a start given an order: hands it to the program that runs on this display and answers 0;
// with none running, runs the program with it (see assemble_program), except a pause, which
// has nothing to do.
int give_order(PowerOrder order);

// For a start that will not run (its arguments were refused): asks the program that already
// runs on this display to show its control window; answers whether there was one.
bool show_running_program();

}  // namespace velumetra::shell
