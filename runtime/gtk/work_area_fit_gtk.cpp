#include "runtime/gtk/work_area_fit_gtk.hpp"

#include <gdk/gdkx.h>

#include <algorithm>

#include "runtime/wayland/usable_area_probe.hpp"
#include "runtime/x11/work_area_watch_x11.hpp"

namespace velumetra::runtime {
namespace {

// A Wayland compositor draws its title bar and borders without saying how big they are, and may
// centre the window's content alone on the usable area with its title bar above (sway 1.7
// does): room is kept for a title bar of up to 36 pixels above the window and as much below.
constexpr int kServerFrameAllowance = 2 * 36;
// How long a window waits to be shown for the compositor's first measure, should none come.
constexpr guint kMeasureWaitMs = 1000;

}  // namespace

WorkAreaFit::WorkAreaFit(GtkWindow* window, GtkWidget* content, Size wanted)
    : window_(window),
      content_(content),
      wanted_(wanted),
      screen_(gtk_widget_get_screen(GTK_WIDGET(window))) {
  // The frame the window manager adds is known only once it has framed the window; it says so
  // with a configure event of its own, and with the frame's extents when they change later.
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  gtk_widget_add_events(GTK_WIDGET(window_), GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(window_, "property-notify-event", G_CALLBACK(on_property), this);
  g_signal_connect_swapped(screen_, "monitors-changed", G_CALLBACK(on_screen_changed), this);
  g_signal_connect_swapped(screen_, "size-changed", G_CALLBACK(on_screen_changed), this);
  if (GDK_IS_X11_DISPLAY(gdk_screen_get_display(screen_))) {
    work_area_watch_ = std::make_unique<WorkAreaWatchX11>(screen_, [this] { refit(); });
  } else {
    probe_ = UsableAreaProbe::make([this] { measured(); });
  }
  hold_at(wanted_.height);
}

WorkAreaFit::~WorkAreaFit() {
  if (late_source_) g_source_remove(late_source_);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(screen_, this);
}

void WorkAreaFit::show_when_measured(std::function<void()> show) {
  if (!probe_ || probe_->height()) {
    show();
    return;
  }
  pending_show_ = std::move(show);
  if (!late_source_) late_source_ = g_timeout_add(kMeasureWaitMs, on_measure_late, this);
}

gboolean WorkAreaFit::on_measure_late(gpointer self) {
  auto* fit = static_cast<WorkAreaFit*>(self);
  fit->late_source_ = 0;
  fit->show_pending();
  return G_SOURCE_REMOVE;
}

void WorkAreaFit::measured() {
  fit();
  show_pending();
}

void WorkAreaFit::show_pending() {
  if (late_source_) {
    g_source_remove(late_source_);
    late_source_ = 0;
  }
  if (!pending_show_) return;
  const auto show = std::move(pending_show_);
  pending_show_ = nullptr;
  show();
}

gboolean WorkAreaFit::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<WorkAreaFit*>(self)->fit();
  return FALSE;
}

gboolean WorkAreaFit::on_property(GtkWidget*, GdkEventProperty* event, gpointer self) {
  if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) {
    static_cast<WorkAreaFit*>(self)->refit();
  }
  return FALSE;
}

void WorkAreaFit::on_screen_changed(gpointer self) {
  static_cast<WorkAreaFit*>(self)->refit();
}

void WorkAreaFit::refit() {
  place_pending_ = true;
  fit();
}

void WorkAreaFit::fit() {
  auto* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (probe_) {
    fit_on_wayland(surface);
  } else if (surface && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    fit_on_x11(surface);
  }
}

// A title bar the toolkit draws inside the window (client-side decorations) around the content.
int WorkAreaFit::drawn_around() const {
  return std::max(0, gtk_widget_get_allocated_height(GTK_WIDGET(window_)) -
                         gtk_widget_get_allocated_height(content_));
}

void WorkAreaFit::fit_on_x11(GdkWindow* surface) {
  auto* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface);
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  GdkRectangle frame{};
  gdk_window_get_frame_extents(surface, &frame);
  // Asked of the server, as the frame was: GDK's own record of the size changes only once the
  // configure event for it comes.
  int current_height = 0;
  gdk_window_get_geometry(surface, nullptr, nullptr, nullptr, &current_height);
  const int inner = current_height - drawn_around();
  const int decorations = std::max(0, frame.height - inner);
  const int height = std::clamp(area.height - decorations, 1, wanted_.height);
  // Where the frame stays, unless part of it would lie outside the work area: then moved in by
  // the least, its title bar first.
  const int x = std::clamp(frame.x, area.x, std::max(area.x, area.x + area.width - frame.width));
  const int y =
      std::clamp(frame.y, area.y, std::max(area.y, area.y + area.height - height - decorations));
  const bool sized = height == requested_height() && height == inner;
  // Placed after a change of the desktop or of the window's height only: where the user drags
  // the window is the user's.
  if (height != requested_height()) place_pending_ = true;
  const bool placed = !place_pending_ || (x == frame.x && y == frame.y);
  if (sized && placed) {
    place_pending_ = false;
    return;
  }
  const Target target{height, x, y};
  if (target != target_) {
    target_ = target;
    attempts_left_ = kAttempts;
  } else if (attempts_left_ <= 0) {
    place_pending_ = false;
    return;
  }
  --attempts_left_;
  if (!sized) ask_for(height);
  if (!placed) gtk_window_move(window_, x, y);
}

void WorkAreaFit::fit_on_wayland(GdkWindow* surface) {
  // The output the window shows on, once the compositor has said.
  if (surface && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    probe_->measure(gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface));
  }
  const auto usable = probe_->height();
  if (!usable) return;
  const int decorations = std::max(drawn_around(), kServerFrameAllowance);
  const int height = std::clamp(*usable - decorations, 1, wanted_.height);
  if (height == requested_height()) return;
  ask_for(height);
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  // The compositor keeps a resized window's top-left corner where it was, which may now put
  // its title bar under a bar or its foot off the output: shown anew, it is placed anew.
  gtk_widget_hide(GTK_WIDGET(window_));
  gtk_widget_show(GTK_WIDGET(window_));
}

int WorkAreaFit::requested_height() const {
  int requested = 0;
  gtk_widget_get_size_request(content_, nullptr, &requested);
  return requested;
}

// Held at one size by its hints (the same least and greatest size) rather than by GTK's fixed
// size, which sizes a window to its content's natural size and keeps it at least as tall as its
// default size and as the size it has now: it could never be made shorter again, on X11 once a
// window manager made it taller than it asked (openbox does when a panel comes), on Wayland at
// all (the web view's natural size is the size it has).
void WorkAreaFit::hold_at(int height) {
  gtk_window_set_resizable(window_, TRUE);
  GdkGeometry size{};
  size.min_width = size.max_width = wanted_.width;
  size.min_height = size.max_height = height;
  gtk_window_set_geometry_hints(window_, nullptr, &size,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_widget_set_size_request(content_, wanted_.width, height);
  gtk_window_set_default_size(window_, wanted_.width, height);
}

void WorkAreaFit::ask_for(int height) {
  hold_at(height);
  gtk_window_resize(window_, wanted_.width, height);
}

}  // namespace velumetra::runtime
