// Whether the active window of an X screen is full screen, followed from the window
// manager's property changes (never polled).
#pragma once

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>

namespace velumetra::runtime {

class FullScreenWatchX11 {
 public:
  // Reports the current state at once, then every change, on the UI thread.
  FullScreenWatchX11(GdkScreen* screen, std::function<void(bool)> changed);
  ~FullScreenWatchX11();
  FullScreenWatchX11(const FullScreenWatchX11&) = delete;
  FullScreenWatchX11& operator=(const FullScreenWatchX11&) = delete;

 private:
  static GdkFilterReturn on_event(GdkXEvent* xevent, GdkEvent*, gpointer self);
  void follow_active_window();
  void watch_foreign(::Window window, long mask);
  bool active_is_full_screen() const;
  void report();

  GdkDisplay* display_;
  Display* xdisplay_;
  ::Window root_;
  ::Window active_ = None;
  Atom active_window_atom_;
  Atom state_atom_;
  Atom full_screen_atom_;
  std::function<void(bool)> changed_;
  std::optional<bool> reported_;
};

}  // namespace velumetra::runtime
