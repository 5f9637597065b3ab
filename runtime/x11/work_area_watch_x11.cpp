#include "runtime/x11/work_area_watch_x11.hpp"

#include <gdk/gdkx.h>

#include <string_view>

namespace velumetra::runtime {

WorkAreaWatchX11::WorkAreaWatchX11(GdkScreen* screen, std::function<void()> changed)
    : display_(gdk_screen_get_display(screen)),
      root_(GDK_WINDOW_XID(gdk_screen_get_root_window(screen))),
      work_area_atom_(gdk_x11_get_xatom_by_name_for_display(display_, "_NET_WORKAREA")),
      changed_(std::move(changed)) {
  // Through GDK, which keeps its own record of the root window's event mask.
  auto* root = gdk_screen_get_root_window(screen);
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(nullptr, on_event, this);
}

WorkAreaWatchX11::~WorkAreaWatchX11() {
  gdk_window_remove_filter(nullptr, on_event, this);
}

GdkFilterReturn WorkAreaWatchX11::on_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* watch = static_cast<WorkAreaWatchX11*>(self);
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type == PropertyNotify && event->xproperty.window == watch->root_ &&
      watch->names_a_work_area(event->xproperty.atom)) {
    watch->changed_();
  }
  return GDK_FILTER_CONTINUE;
}

// The EWMH's one rectangle, or the per-monitor areas GDK prefers where the window manager
// publishes them (_GTK_WORKAREAS_D<desktop>, as mutter does).
bool WorkAreaWatchX11::names_a_work_area(Atom property) const {
  if (property == work_area_atom_) return true;
  const std::string_view name = gdk_x11_get_xatom_name_for_display(display_, property);
  return name.starts_with("_GTK_WORKAREAS_D");
}

}  // namespace velumetra::runtime
