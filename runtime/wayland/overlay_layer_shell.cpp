/*
 * Finds out whether the compositor offers the layer shell, and turns GTK windows into layer
 * surfaces. layer_shell_session() reads the compositor's globals over a short-lived connection of
 * its own, so it needs no GTK display. make_overlay_layer_surface() prepares a window, and
 * put_layer_surface_on() expects one prepared that way.
 */
#include "runtime/wayland/overlay_layer_shell.hpp"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>
#include <wayland-client.h>

#include <cstring>

#include "runtime/core/unique_handle.hpp"
#include "runtime/wayland/wayland_session.hpp"

namespace velumetra::runtime {
namespace {

constexpr const char* kLayerShellInterface = "zwlr_layer_shell_v1";

void on_global(void* offered, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, kLayerShellInterface) == 0) *static_cast<bool*>(offered) = true;
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{on_global, on_global_remove};

}  // namespace

bool layer_shell_session() {
  if (!wayland_session()) return false;
  // Declared before the registry, so it is destroyed after it: a proxy has to go before its
  // connection.
  UniqueHandle<wl_display, wl_display_disconnect> display(wl_display_connect(nullptr));
  if (!display) return false;
  UniqueHandle<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(display.get()));
  bool offered = false;
  wl_registry_add_listener(registry.get(), &kRegistryListener, &offered);
  // The globals arrive as events during this round trip; before it, offered is still false.
  if (wl_display_roundtrip(display.get()) < 0) return false;
  return offered;
}

bool make_overlay_layer_surface(GtkWindow* window) {
  if (!GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) return false;
  if (!gtk_layer_is_supported()) return false;
  // Comes first: the settings below apply to a window that is already a layer surface.
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, "velumetra-overlay");
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
  for (auto edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                    GTK_LAYER_SHELL_EDGE_BOTTOM}) {
    gtk_layer_set_anchor(window, edge, TRUE);
  }
  // -1: drawn over panels too, and moves nothing aside.
  gtk_layer_set_exclusive_zone(window, -1);
  gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
  return true;
}

void put_layer_surface_on(GtkWindow* window, GdkMonitor* monitor) {
  // The output already set is not set again.
  if (gtk_layer_get_monitor(window) != monitor) gtk_layer_set_monitor(window, monitor);
}

}  // namespace velumetra::runtime
