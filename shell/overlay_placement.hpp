#pragma once

#include "runtime/core/application.hpp"
#include "shell/screen_layout.hpp"

namespace velumetra::shell {

// Stretches the overlay over the whole primary monitor, lets the mouse through,
// keeps it above ordinary windows and shows it.
runtime::Result<void> place_overlay(runtime::Application& app);

// Stretches the overlay again over the chosen screens as they are now (the screens or the
// choice changed), still letting the mouse through, keeps a copy on each other screen it cannot
// stretch over, and tells its page where they lie.
void follow_screens(runtime::Application& app, ScreenChoice choice);

}  // namespace velumetra::shell
