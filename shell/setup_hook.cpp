/*
 * Runs the start-up steps in order and stops at the first that reports a failure, so the started
 * line appears only after they have succeeded.
 */
#include "shell/setup_hook.hpp"

#include <cstdio>

#include "shell/desktop_following.hpp"
#include "shell/kept_events.hpp"
#include "shell/overlay_placement.hpp"
#include "shell/power_remote.hpp"
#include "shell/screen_lock_following.hpp"
#include "shell/tray.hpp"

namespace velumetra::shell {

runtime::Result<void> setup_hook(runtime::Application& app) {
  // Before anything is sent, so that nothing a late page needs goes unkept.
  keep_events_for_late_pages(app);
  if (auto placed = place_overlay(app); !placed) return placed;
  if (auto following = follow_desktop(app); !following) return following;
  follow_screen_lock(app);
  if (auto tray = build_tray(app); !tray) return tray;
  bind_power_shortcut(app);
  std::fputs("[velumetra] app started OK\n", stdout);
  // Flushed at once: stdout into a pipe or file is usually buffered, and a waiting reader would
  // not see the line yet.
  std::fflush(stdout);
  return runtime::success();
}

runtime::SetupHook start_order_hook(PowerOrder order) {
  // The order is captured by value, as the hook outlives this call.
  return [order](runtime::Application& app) {
    send_power_order(app, order_for_own_start(order));
    return runtime::success();
  };
}

}  // namespace velumetra::shell
