/*
 * Learns the usable height from the configure events of a window one pixel wide. The constructor
 * makes the window a layer surface, connects the handlers and shows it; from then on
 * on_configure() stores each new height and calls changed_, whose receiver can read it through
 * height(). After measure() moves the window, height() keeps the earlier value until a configure
 * event brings another.
 */
#include "runtime/wayland/usable_area_probe.hpp"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>

#include "runtime/core/unique_handle.hpp"

namespace velumetra::runtime {

std::unique_ptr<UsableAreaProbe> UsableAreaProbe::make(std::function<void()> changed) {
  if (!GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()) || !gtk_layer_is_supported()) {
    return nullptr;
  }
  return std::unique_ptr<UsableAreaProbe>(new UsableAreaProbe(std::move(changed)));
}

UsableAreaProbe::UsableAreaProbe(std::function<void()> changed)
    : changed_(std::move(changed)),
      window_(GTK_WINDOW(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL)))) {
  auto* window = window_.get();
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, "velumetra-usable-area");
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_BACKGROUND);
  // The right edge is left out: anchored to both sides, the window would be stretched over the
  // output's width instead of keeping its one pixel.
  for (auto edge :
       {GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM, GTK_LAYER_SHELL_EDGE_LEFT}) {
    gtk_layer_set_anchor(window, edge, TRUE);
  }
  // 0, not -1: laid out inside what the other surfaces reserve.
  gtk_layer_set_exclusive_zone(window, 0);
  gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  gtk_widget_set_size_request(GTK_WIDGET(window), 1, 1);
  if (auto* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window)))) {
    gtk_widget_set_visual(GTK_WIDGET(window), visual);
  }
  // Nothing drawn: the column stays as transparent as a new buffer is.
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  // Both handlers are connected before the window is shown, since showing it realizes it.
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), nullptr);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  gtk_widget_show(GTK_WIDGET(window));
}

UsableAreaProbe::~UsableAreaProbe() {
  // Disconnected first, so that no configure event reaches the probe while it is torn down. The
  // destroy is needed too: GTK holds a reference of its own to a toplevel, so dropping ours would
  // not close it.
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void UsableAreaProbe::measure(GdkMonitor* monitor) {
  if (gtk_layer_get_monitor(window_.get()) != monitor)
    gtk_layer_set_monitor(window_.get(), monitor);
}

void UsableAreaProbe::on_realize(GtkWidget* widget, gpointer) {
  // Clicks on the column reach whatever lies there.
  const UniqueHandle<cairo_region_t, cairo_region_destroy> empty(cairo_region_create());
  gtk_widget_input_shape_combine_region(widget, empty.get());
}

// Heights of 1, 1040, 1040 and 1080 in turn give two calls of changed_, for 1040 and for 1080. An
// empty height_ equals no number, so the first real height counts as a change.
gboolean UsableAreaProbe::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* probe = static_cast<UsableAreaProbe*>(self);
  // Before the compositor's first answer the window has only its own request.
  if (event->height <= 1 || probe->height_ == event->height) return FALSE;
  // Stored before the call, so that changed_ already finds the new value in height().
  probe->height_ = event->height;
  probe->changed_();
  return FALSE;
}

}  // namespace velumetra::runtime
