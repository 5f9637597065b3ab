// Keeps a fixed-size window inside the work area of its monitor (the screen less the panels),
// frame and title bar included, for as long as it lives: the window keeps its configured size
// where that fits and otherwise takes the work area's height, and it is fitted again whenever
// its frame, the work area or the monitors change. Its page then lays itself out in the smaller
// view.
//
// On X11 the window manager publishes the work area and frames the window, and the window is
// moved inside the work area when part of it lies outside. On Wayland the usable height is
// measured (`UsableAreaProbe`), the compositor draws a frame of a size it does not tell, and
// only it places windows: the window is made short enough for any usual title bar, and shown
// anew when its size changes while it is on screen, so that the compositor places it again.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "runtime/core/window_definition.hpp"

namespace velumetra::runtime {

class UsableAreaProbe;
class WorkAreaWatchX11;

class WorkAreaFit {
 public:
  // `content` carries the window's inner size as its size request.
  WorkAreaFit(GtkWindow* window, GtkWidget* content, Size wanted);
  ~WorkAreaFit();
  WorkAreaFit(const WorkAreaFit&) = delete;
  WorkAreaFit& operator=(const WorkAreaFit&) = delete;

  // Runs `show` once the window can be shown at its fitted size: at once where the work area
  // is known, after the compositor's first measure on Wayland (or a short wait for one that
  // does not come).
  void show_when_measured(std::function<void()> show);

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_property(GtkWidget*, GdkEventProperty* event, gpointer self);
  static void on_screen_changed(gpointer self);
  static gboolean on_measure_late(gpointer self);
  void measured();
  void refit();
  void fit();
  void fit_on_x11(GdkWindow* surface);
  void fit_on_wayland(GdkWindow* surface);
  int drawn_around() const;
  int requested_height() const;
  void hold_at(int height);
  void ask_for(int height);
  void show_pending();

  GtkWindow* window_;
  GtkWidget* content_;
  Size wanted_;
  GdkScreen* screen_;
  std::unique_ptr<WorkAreaWatchX11> work_area_watch_;
  std::unique_ptr<UsableAreaProbe> probe_;
  std::function<void()> pending_show_;
  guint late_source_ = 0;
  // Events the window manager sent before it saw the new size or place still tell the old one,
  // and a window manager may keep a fixed-size window's old size once: the size and place are
  // asked for again at each, a few times only for the same ones.
  struct Target {
    int height = 0;
    int x = 0;
    int y = 0;
    bool operator==(const Target&) const = default;
  };
  static constexpr int kAttempts = 10;
  Target target_;
  int attempts_left_ = kAttempts;
  // Moved inside the work area at the next fit (at the first, and after the desktop changed).
  bool place_pending_ = true;
};

}  // namespace velumetra::runtime
