#pragma once

namespace velumetra::shell {

// Assembles the application from its compiled-in configuration and runs it.
// Returns only if the run loop does; the process normally ends from inside it.
void run();

}  // namespace velumetra::shell
