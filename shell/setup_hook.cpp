#include "shell/setup_hook.hpp"

#include <cstdio>

#include "shell/control_memory.hpp"
#include "shell/desktop_following.hpp"
#include "shell/overlay_memory.hpp"
#include "shell/overlay_placement.hpp"
#include "shell/tray.hpp"

namespace velumetra::shell {

runtime::Result<void> setup_hook(runtime::Application& app) {
  if (auto placed = place_overlay(app); !placed) return placed;
  keep_overlay_state(app);
  keep_control_state(app);
  if (auto following = follow_desktop(app); !following) return following;
  if (auto tray = build_tray(app); !tray) return tray;
  std::fputs("[velumetra] app started OK\n", stdout);
  std::fflush(stdout);
  return runtime::success();
}

}  // namespace velumetra::shell
