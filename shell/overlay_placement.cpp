#include "shell/overlay_placement.hpp"

#include "shell/app_config.hpp"

namespace velumetra::shell {

runtime::Result<void> place_overlay(runtime::Application& app) {
  auto* overlay = app.window(kOverlayLabel);
  if (!overlay) return runtime::success();

  // A failed monitor query counts as no monitor: the overlay keeps its configured frame.
  auto monitor = overlay->primary_monitor();
  if (monitor && monitor.value()) {
    const auto& primary = *monitor.value();
    if (auto moved = overlay->move(primary.position); !moved) return moved;
    if (auto resized = overlay->resize(primary.size); !resized) return resized;
  }
  if (auto through = overlay->set_ignore_cursor_events(true); !through) return through;
  if (auto above = overlay->set_always_on_top(true); !above) return above;
  (void)overlay->show();
  return runtime::success();
}

}  // namespace velumetra::shell
