// The GDK form of the desktop watch: screen changes from the display, and the full-screen
// state of the active window from X11's window manager or the Wayland compositor's list of
// toplevels, where the desktop tells it.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "runtime/core/desktop_watch.hpp"
#include "runtime/core/platform.hpp"
#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::runtime {

class FullScreenWatchX11;
class FullScreenWatchWayland;

class DesktopWatchGtk final : public Watch {
 public:
  DesktopWatchGtk(GdkScreen* screen, DesktopHandlers handlers);
  ~DesktopWatchGtk() override;
  DesktopWatchGtk(const DesktopWatchGtk&) = delete;
  DesktopWatchGtk& operator=(const DesktopWatchGtk&) = delete;

 private:
  void follow_geometry(GdkMonitor* monitor);
  FullScreenReach watch_full_screen();
  static void on_monitor_added(GdkDisplay* display, GdkMonitor* monitor, gpointer self);
  static void on_screens_changed(gpointer self);
  static gboolean on_settled(gpointer self);

  GdkScreen* screen_;
  GdkDisplay* display_;
  DesktopHandlers handlers_;
  guint settle_source_ = 0;
  // Every monitor seen, kept so that its signal can be let go of, removed ones too.
  std::vector<GObjectPtr<GdkMonitor>> monitors_;
  std::unique_ptr<FullScreenWatchX11> x11_full_screen_;
  std::unique_ptr<FullScreenWatchWayland> wayland_full_screen_;
};

}  // namespace velumetra::runtime
