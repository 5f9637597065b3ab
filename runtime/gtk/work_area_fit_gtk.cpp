#include "runtime/gtk/work_area_fit_gtk.hpp"

#include <algorithm>

namespace velumetra::runtime {

WorkAreaFit::WorkAreaFit(GtkWindow* window, GtkWidget* content, Size wanted)
    : window_(window), content_(content), wanted_(wanted) {
  // The frame the window manager adds is known only once it has framed the window; it says
  // so with a configure event of its own.
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
}

WorkAreaFit::~WorkAreaFit() {
  g_signal_handlers_disconnect_by_data(window_, this);
}

gboolean WorkAreaFit::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<WorkAreaFit*>(self)->fit();
  return FALSE;
}

void WorkAreaFit::fit() {
  auto* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!surface || !gtk_widget_get_mapped(GTK_WIDGET(window_))) return;
  auto* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface);
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  GdkRectangle frame{};
  gdk_window_get_frame_extents(surface, &frame);
  // The window manager's frame outside the window, and a title bar the toolkit draws inside
  // it (Wayland) around the content.
  const int drawn_around = std::max(0, gtk_widget_get_allocated_height(GTK_WIDGET(window_)) -
                                           gtk_widget_get_allocated_height(content_));
  const int inner = gdk_window_get_height(surface) - drawn_around;
  const int decorations = std::max(0, frame.height - inner);
  const int height = std::clamp(area.height - decorations, 1, wanted_.height);
  int requested = 0;
  gtk_widget_get_size_request(content_, nullptr, &requested);
  if (height == requested && height == inner) return;
  if (height != requested) {
    attempts_left_ = kAttempts;
  } else if (attempts_left_ <= 0) {
    return;
  }
  --attempts_left_;
  // As a fixed-size window is sized: its content's request, and the window's default size,
  // which would keep it as tall otherwise.
  gtk_widget_set_size_request(content_, wanted_.width, height);
  gtk_window_set_default_size(window_, wanted_.width, height);
  gtk_window_resize(window_, wanted_.width, height);
  // Centred in the work area, as it was on the screen when it first opened.
  gtk_window_move(window_, area.x + (area.width - frame.width) / 2,
                  area.y + std::max(0, (area.height - height - decorations) / 2));
}

}  // namespace velumetra::runtime
