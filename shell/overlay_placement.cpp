#include "shell/overlay_placement.hpp"

#include "shell/app_config.hpp"

namespace velumetra::shell {
namespace {

runtime::Result<void> cover_primary_monitor(runtime::Window& overlay) {
  // A failed monitor query counts as no monitor: the overlay keeps the frame it has.
  auto monitor = overlay.primary_monitor();
  if (!monitor || !monitor.value()) return runtime::success();
  const auto& primary = *monitor.value();
  if (auto moved = overlay.move(primary.position); !moved) return moved;
  return overlay.resize(primary.size);
}

}  // namespace

runtime::Result<void> place_overlay(runtime::Application& app) {
  auto* overlay = app.window(kOverlayLabel);
  if (!overlay) return runtime::success();
  if (auto covered = cover_primary_monitor(*overlay); !covered) return covered;
  if (auto through = overlay->set_ignore_cursor_events(true); !through) return through;
  if (auto above = overlay->set_always_on_top(true); !above) return above;
  (void)overlay->show();
  return runtime::success();
}

void follow_primary_monitor(runtime::Application& app) {
  auto* overlay = app.window(kOverlayLabel);
  if (!overlay) return;
  // After start-up a failed window operation is not worth a message: the next change of
  // screens tries again.
  (void)cover_primary_monitor(*overlay);
  // Some window managers reset the frame's input shape with its size.
  (void)overlay->set_ignore_cursor_events(true);
}

}  // namespace velumetra::shell
