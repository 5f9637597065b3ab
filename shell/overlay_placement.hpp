#pragma once

#include "runtime/core/application.hpp"
#include "shell/screen_layout.hpp"

namespace velumetra::shell {

// What the shell keeps of the overlay between the desktop's changes and the page's orders.
struct OverlayStage {
  ScreenChoice choice = ScreenChoice::primary;  // the screens the settings name
  // Where clicks cannot pass through it (XWayland), the overlay lies on its screens only while
  // it flashes and waits beside them otherwise: whether a flash has it on them now.
  bool on_screens = false;
};

// Stretches the overlay over the whole primary monitor (beside it, where it waits off the
// screens between flashes), lets the mouse through, keeps it above ordinary windows and shows it.
runtime::Result<void> place_overlay(runtime::Application& app);

// Stretches the overlay again over the chosen screens as they are now (the screens, the choice
// or its place on or off them changed; the input shape it was given holds), keeps a copy on
// each other screen it cannot stretch over, and tells its page where they lie.
void follow_screens(runtime::Application& app, const OverlayStage& stage);

// Where the overlay waits off the screens between flashes, puts it on them or beside them as
// `stage` says; elsewhere it never leaves them, and nothing is done.
void move_overlay_for(runtime::Application& app, const OverlayStage& stage);

}  // namespace velumetra::shell
