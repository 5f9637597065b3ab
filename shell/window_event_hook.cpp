#include "shell/window_event_hook.hpp"

#include "shell/app_config.hpp"
#include "shell/overlay_copies.hpp"

namespace velumetra::shell {

void window_event_hook(runtime::Window& window, runtime::WindowEvent& event) {
  if (event.kind != runtime::WindowEventKind::close_requested) return;
  if (window.label() == kMainLabel) {
    event.prevent_close();
    (void)window.hide();
  } else if (window.label() == kOverlayLabel || is_overlay_copy_label(window.label())) {
    // Closing the overlay would end the flashing while the power switch still shows it on.
    event.prevent_close();
  }
}

}  // namespace velumetra::shell
