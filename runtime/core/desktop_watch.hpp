// What the desktop around a window does that the application follows: its screens being
// added, removed or resized, and the active window going full screen.
#pragma once

#include <functional>

namespace velumetra::runtime {

// Whose window states the desktop tells other programs, and so which full-screen windows the
// watch can see.
enum class FullScreenReach {
  every_window,  // an X11 desktop, or a Wayland compositor that lists its toplevel windows
  x11_windows,   // a Wayland session seen through XWayland: its native windows stay unseen
  none,          // a Wayland compositor that keeps its windows to itself
};

struct DesktopHandlers {
  // Screens were added, removed or resized, so a placement made earlier may be stale. A burst
  // of changes (an output rearranged as a whole) arrives as one call, once it has settled.
  std::function<void()> screens_changed;
  // The active window of the watched window's screen is full screen (true) or no longer
  // (false): said once when the watch starts, then at each change. Never called where the
  // reach is none.
  std::function<void(bool)> full_screen_changed;
  // Said once when the watch starts, when full_screen_changed is given.
  std::function<void(FullScreenReach)> full_screen_reach;
};

}  // namespace velumetra::runtime
