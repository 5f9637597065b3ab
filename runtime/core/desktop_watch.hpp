// What the desktop around a window does that the application follows: its screens being
// added, removed or resized, and the active window going full screen.
#pragma once

#include <functional>

namespace velumetra::runtime {

struct DesktopHandlers {
  // Screens were added, removed or resized, so a placement made earlier may be stale. A burst
  // of changes (an output rearranged as a whole) arrives as one call, once it has settled.
  std::function<void()> screens_changed;
  // The active window of the watched window's screen is full screen (true) or no longer
  // (false): said once when the watch starts, then at each change. Never called where the
  // desktop does not tell other programs' window states (Wayland).
  std::function<void(bool)> full_screen_changed;
};

}  // namespace velumetra::runtime
