#include "shell/desktop_following.hpp"

#include "shell/app_config.hpp"
#include "shell/overlay_placement.hpp"

namespace velumetra::shell {

runtime::Result<void> follow_desktop(runtime::Application& app) {
  if (!app.window(kOverlayLabel)) return runtime::success();
  // A page that loads (or is reloaded) after the change must not wait for the next one.
  app.keep_state(kOverlayLabel, kFullScreenEvent);
  runtime::DesktopHandlers handlers;
  handlers.screens_changed = [&app] { follow_primary_monitor(app); };
  handlers.full_screen_changed = [&app](bool full_screen) {
    app.emit_to(kOverlayLabel, kFullScreenEvent, runtime::Json{{"fullScreen", full_screen}});
  };
  return app.watch_desktop(kOverlayLabel, std::move(handlers));
}

}  // namespace velumetra::shell
