#pragma once

#include "runtime/core/application.hpp"
#include "shell/screen_layout.hpp"

namespace velumetra::shell {

// The overlay's event that says which screens it covers and where each lies in it, a state:
// {"covers": "primary" | "all", "screens": [{"x", "y", "width", "height"}, ...], "copies":
// [label, ...]}: the screens in the page's pixels from its top-left corner, the primary screen
// first; the copies, the overlays of the other screens where one overlay cannot span them, to
// which the page sends each flash it shows.
inline constexpr const char* kScreensEvent = "vel-screens";

// Stretches the overlay over the whole primary monitor, lets the mouse through,
// keeps it above ordinary windows and shows it.
runtime::Result<void> place_overlay(runtime::Application& app);

// Stretches the overlay again over the chosen screens as they are now (the screens or the
// choice changed), still letting the mouse through, keeps a copy on each other screen it cannot
// stretch over, and tells its page where they lie.
void follow_screens(runtime::Application& app, ScreenChoice choice);

}  // namespace velumetra::shell
