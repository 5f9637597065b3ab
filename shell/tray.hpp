// The tray icon and the control window's visibility.
#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// Second half of the setup hook: the tray icon `main-tray` and its menu: the pause or resume
// of the flashing (following the control page's switch), « Afficher Velumetra », « Quitter »;
// the control page told whether a host shows them, and the quit order that stands in for them.
runtime::Result<void> build_tray(runtime::Application& app);
// Brings the control window back on screen: un-minimise, show, focus.
void show_main(runtime::Application& app);
// Hides the control window when visible, else shows it.
void toggle_main(runtime::Application& app);

}  // namespace velumetra::shell
