#pragma once

namespace velumetra::shell {

// Assembles the application from its compiled-in configuration and runs it.
// Returns only if the run loop does; the process normally ends from inside it.
void run();

// For a start that will not run (its arguments were refused): asks the program that already
// runs on this display to show its control window; answers whether there was one.
bool show_running_program();

}  // namespace velumetra::shell
