// How the desktop recognises our windows: the program name and window class
// that docks, task switchers and software centres match against the desktop
// entry, which is named after the application identifier.
#pragma once

#include "runtime/core/app_context.hpp"

namespace velumetra::runtime {

// Runs after GTK has opened the display, which sets a class of its own, and
// before any window exists: each window takes them when it is realised.
void announce_desktop_identity(const Identity& identity);

}  // namespace velumetra::runtime
