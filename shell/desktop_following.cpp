#include "shell/desktop_following.hpp"

#include <memory>

#include "shell/app_config.hpp"
#include "shell/overlay_placement.hpp"
#include "shell/overlay_presence_command.hpp"
#include "shell/page_protocol.hpp"
#include "shell/screen_choice_command.hpp"

namespace velumetra::shell {
namespace {

const char* reach_name(runtime::FullScreenReach reach) {
  switch (reach) {
    case runtime::FullScreenReach::every_window:
      return "every-window";
    case runtime::FullScreenReach::x11_windows:
      return "x11-windows";
    case runtime::FullScreenReach::none:
      break;
  }
  return "none";
}

}  // namespace

runtime::Result<void> follow_desktop(runtime::Application& app) {
  if (!app.window(kOverlayLabel)) return runtime::success();
  // A page that loads (or is reloaded) after the change must not wait for the next one.
  // Start-up covers the primary screen (or waits beside it); the page says when its settings
  // want every screen, and when a flash wants the overlay on them.
  auto stage = std::make_shared<OverlayStage>();
  offer_screen_choice(app, stage);
  offer_overlay_presence(app, stage);
  runtime::DesktopHandlers handlers;
  handlers.screens_changed = [&app, stage] { follow_screens(app, *stage); };
  handlers.full_screen_changed = [&app](bool full_screen) {
    app.emit_to(kOverlayLabel, kFullScreenEvent, runtime::Json{{"fullScreen", full_screen}});
  };
  handlers.full_screen_reach = [&app](runtime::FullScreenReach reach) {
    app.emit_to(kMainLabel, kFullScreenReachEvent, runtime::Json{{"reach", reach_name(reach)}});
  };
  if (auto watching = app.watch_desktop(kOverlayLabel, std::move(handlers)); !watching) {
    return watching;
  }
  follow_screens(app, *stage);
  return runtime::success();
}

}  // namespace velumetra::shell
