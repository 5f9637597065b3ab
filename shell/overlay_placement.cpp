/*
 * Puts the overlay over the screens its stage names and tells its page where they lie.
 * place_overlay does this at start-up and returns the first error from placing or preparing the
 * window; follow_screens and move_overlay_for do it again later and drop such errors. Each queries
 * the monitors afresh, so no layout outlives a call.
 */
#include "shell/overlay_placement.hpp"

#include "shell/app_config.hpp"
#include "shell/overlay_copies.hpp"
#include "shell/page_protocol.hpp"

namespace velumetra::shell {
namespace {

// A failed monitor query counts as no monitor: the overlay keeps the frame it has.
std::optional<ScreenLayout> layout_for(const runtime::Window& overlay, ScreenChoice choice) {
  auto monitors = overlay.monitors();
  if (!monitors) return std::nullopt;
  return lay_out_screens(choice, monitors.value(), overlay.spans_monitors());
}

// A window that would catch the clicks may not lie over the screens between flashes, so this one
// answer decides whether it waits beside them.
bool waits_off_screens(const runtime::Window& overlay) {
  return !overlay.lets_clicks_through();
}

runtime::Result<void> cover(runtime::Window& overlay, const std::optional<ScreenLayout>& layout,
                            bool on_screens) {
  // No layout counts as success, so start-up goes on with the frame the window already has.
  if (!layout) return runtime::success();
  const bool beside = waits_off_screens(overlay) && !on_screens;
  // The aside is used only when the overlay waits off screens and no flash has it on them; one
  // that lets clicks through takes the position even with on_screens false.
  if (auto moved = overlay.move(beside ? layout->aside : layout->position); !moved) {
    return moved;
  }
  return overlay.resize(layout->size);
}

runtime::Json describe(const ScreenLayout& layout, const std::vector<std::string>& copies,
                       bool leaves_screens) {
  auto screens = runtime::Json::array();
  for (const auto& screen : layout.screens) {
    screens.push_back(
        {{"x", screen.x}, {"y", screen.y}, {"width", screen.width}, {"height", screen.height}});
  }
  return {{"covers", screen_choice_name(layout.covers)},
          {"screens", std::move(screens)},
          {"copies", copies},
          {"leavesScreens", leaves_screens}};
}

}  // namespace

runtime::Result<void> place_overlay(runtime::Application& app) {
  auto* overlay = app.window(kOverlayLabel);
  if (!overlay) return runtime::success();
  // The primary choice and the false below match a fresh OverlayStage, before the page has asked
  // for anything.
  const auto layout = layout_for(*overlay, ScreenChoice::primary);
  if (auto covered = cover(*overlay, layout, false); !covered) return covered;
  // Done before show(), so an error here or in the next step returns without showing the window.
  if (auto through = overlay->set_ignore_cursor_events(true); !through) return through;
  if (auto above = overlay->set_always_on_top(true); !above) return above;
  (void)overlay->show();
  return runtime::success();
}

void follow_screens(runtime::Application& app, const OverlayStage& stage) {
  auto* overlay = app.window(kOverlayLabel);
  if (!overlay) return;
  const auto layout = layout_for(*overlay, stage.choice);
  // After start-up a failed window operation is not worth a message: the next change of
  // screens tries again.
  (void)cover(*overlay, layout, stage.on_screens);
  // No monitor known: the copies too keep what they have.
  if (!layout) return;
  // Copies are settled before the page is told, since the message carries the labels of those
  // really shown. That can be fewer than the layout asks for: of nine, at most seven are kept.
  const auto copies = keep_overlay_copies(app, layout->copies.size());
  app.emit_to(kOverlayLabel, kScreensEvent, describe(*layout, copies, waits_off_screens(*overlay)));
}

// Leaves the copies alone and sends the page nothing.
void move_overlay_for(runtime::Application& app, const OverlayStage& stage) {
  auto* overlay = app.window(kOverlayLabel);
  if (!overlay || !waits_off_screens(*overlay)) return;
  (void)cover(*overlay, layout_for(*overlay, stage.choice), stage.on_screens);
}

}  // namespace velumetra::shell
