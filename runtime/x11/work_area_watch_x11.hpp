// Tells when the window manager changes the screen's work area (a panel starts, moves, grows or
// goes away), from the root window's property changes. GDK reads the work area afresh each time
// it is asked, but says nothing when it changes.
#pragma once

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <functional>

namespace velumetra::runtime {

class WorkAreaWatchX11 {
 public:
  // `changed` runs on the UI thread after each change.
  WorkAreaWatchX11(GdkScreen* screen, std::function<void()> changed);
  ~WorkAreaWatchX11();
  WorkAreaWatchX11(const WorkAreaWatchX11&) = delete;
  WorkAreaWatchX11& operator=(const WorkAreaWatchX11&) = delete;

 private:
  static GdkFilterReturn on_event(GdkXEvent* xevent, GdkEvent*, gpointer self);
  bool names_a_work_area(Atom property) const;

  GdkDisplay* display_;
  ::Window root_;
  Atom work_area_atom_;
  std::function<void()> changed_;
};

}  // namespace velumetra::runtime
