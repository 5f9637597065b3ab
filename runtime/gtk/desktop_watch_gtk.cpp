#include "runtime/gtk/desktop_watch_gtk.hpp"

#include <gdk/gdkx.h>

#include "runtime/wayland/full_screen_watch_wayland.hpp"
#include "runtime/wayland/wayland_session.hpp"
#include "runtime/x11/full_screen_watch_x11.hpp"

namespace velumetra::runtime {

DesktopWatchGtk::DesktopWatchGtk(GdkScreen* screen, DesktopHandlers handlers)
    : screen_(screen), display_(gdk_screen_get_display(screen)), handlers_(std::move(handlers)) {
  // A change of outputs is told through several of these (the screen's size, each monitor
  // added or removed, the monitor list): whichever come, the handler runs once after them.
  g_signal_connect_swapped(screen_, "monitors-changed", G_CALLBACK(on_screens_changed), this);
  g_signal_connect_swapped(screen_, "size-changed", G_CALLBACK(on_screens_changed), this);
  g_signal_connect(display_, "monitor-added", G_CALLBACK(on_monitor_added), this);
  g_signal_connect_swapped(display_, "monitor-removed", G_CALLBACK(on_screens_changed), this);
  for (int index = 0; index < gdk_display_get_n_monitors(display_); ++index) {
    follow_geometry(gdk_display_get_monitor(display_, index));
  }
  if (handlers_.full_screen_changed) {
    const auto reach = watch_full_screen();
    if (handlers_.full_screen_reach) handlers_.full_screen_reach(reach);
  }
}

DesktopWatchGtk::~DesktopWatchGtk() {
  g_signal_handlers_disconnect_by_data(screen_, this);
  g_signal_handlers_disconnect_by_data(display_, this);
  for (auto& monitor : monitors_) g_signal_handlers_disconnect_by_data(monitor.get(), this);
  if (settle_source_) g_source_remove(settle_source_);
}

// A Wayland output is added before the compositor has said where it lies: its place comes
// later, as a change of its geometry alone.
void DesktopWatchGtk::follow_geometry(GdkMonitor* monitor) {
  if (!monitor) return;
  g_signal_connect_swapped(monitor, "notify::geometry", G_CALLBACK(on_screens_changed), this);
  monitors_.emplace_back(GDK_MONITOR(g_object_ref(monitor)));
}

FullScreenReach DesktopWatchGtk::watch_full_screen() {
  if (GDK_IS_X11_DISPLAY(display_)) {
    x11_full_screen_ = std::make_unique<FullScreenWatchX11>(screen_, handlers_.full_screen_changed);
    // On X11 within a Wayland session (XWayland) the window manager tells only of X11 windows:
    // a native Wayland window in front leaves no active X11 window at all.
    return wayland_session() ? FullScreenReach::x11_windows : FullScreenReach::every_window;
  }
  wayland_full_screen_ = FullScreenWatchWayland::start(display_, handlers_.full_screen_changed);
  return wayland_full_screen_ ? FullScreenReach::every_window : FullScreenReach::none;
}

void DesktopWatchGtk::on_monitor_added(GdkDisplay*, GdkMonitor* monitor, gpointer self) {
  auto* watch = static_cast<DesktopWatchGtk*>(self);
  watch->follow_geometry(monitor);
  on_screens_changed(watch);
}

void DesktopWatchGtk::on_screens_changed(gpointer self) {
  auto* watch = static_cast<DesktopWatchGtk*>(self);
  if (watch->settle_source_) return;
  watch->settle_source_ = g_idle_add(on_settled, watch);
}

gboolean DesktopWatchGtk::on_settled(gpointer self) {
  auto* watch = static_cast<DesktopWatchGtk*>(self);
  watch->settle_source_ = 0;
  if (watch->handlers_.screens_changed) watch->handlers_.screens_changed();
  return G_SOURCE_REMOVE;
}

}  // namespace velumetra::runtime
