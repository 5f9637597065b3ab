#include "shell/window_event_hook.hpp"

#include "shell/app_config.hpp"

namespace velumetra::shell {

void window_event_hook(runtime::Window& window, runtime::WindowEvent& event) {
  if (window.label() != kMainLabel) return;
  if (event.kind != runtime::WindowEventKind::close_requested) return;
  event.prevent_close();
  (void)window.hide();
}

}  // namespace velumetra::shell
