/*
 * Keeps GTK on X11, words the failure when no display opens, recognises XWayland and finds a
 * timestamp for focus requests. The helpers share no state. The message is built from environment
 * variables alone, so it can be asked for when there is no display at all.
 */
#include "runtime/x11/x11_compat.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "runtime/core/localized.hpp"
#include "runtime/core/unique_handle.hpp"

namespace velumetra::runtime {

void use_x11_backend() {
  gdk_set_allowed_backends("x11");
}

std::string no_x11_display_message() {
  const char* display = g_getenv("DISPLAY");
  const bool wayland = g_getenv("WAYLAND_DISPLAY") != nullptr;
  std::string message = localized("cannot open an X11 display: ");
  // An empty DISPLAY is treated like an unset one, so the quoted form below always has a name to
  // show.
  if (display == nullptr || *display == '\0') {
    message += wayland ? localized("this Wayland session offers no XWayland (DISPLAY is not set)")
                       : localized("DISPLAY is not set");
  } else {
    message += localized_with("DISPLAY is \"%s\" but no X server answers there", display);
  }
  message += localized(
      ". Velumetra needs X11 or XWayland where the Wayland desktop offers no layer shell: its "
      "overlay cannot stay above other windows or let clicks through on an ordinary Wayland "
      "window.");
  return message;
}

bool is_xwayland(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  int opcode = 0, first_event = 0, first_error = 0;
  // The server's own answer comes first; the device names are searched only when the extension is
  // absent, which is how older XWayland servers are still found.
  if (XQueryExtension(GDK_DISPLAY_XDISPLAY(display), "XWAYLAND", &opcode, &first_event,
                      &first_error)) {
    return true;
  }
  auto* seat = gdk_display_get_default_seat(display);
  if (!seat) return false;
  GList* devices = gdk_seat_get_slaves(seat, GDK_SEAT_CAPABILITY_ALL);
  bool found = false;
  for (GList* item = devices; item && !found; item = item->next) {
    const char* name = gdk_device_get_name(GDK_DEVICE(item->data));
    found = name && g_str_has_prefix(name, "xwayland-");
  }
  // The caller owns the list but GDK keeps the devices, so only the links are freed.
  g_list_free(devices);
  return found;
}

guint32 current_user_time(GtkWidget* widget) {
  const auto event_time = gtk_get_current_event_time();
  if (event_time != GDK_CURRENT_TIME) return event_time;
  auto* window = gtk_widget_get_window(widget);
  // This asks the server and waits for a property event on that window, which must therefore have
  // GDK_PROPERTY_CHANGE_MASK among its events. An unrealized widget has no window and gets
  // GDK_CURRENT_TIME.
  if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
  return GDK_CURRENT_TIME;
}

}  // namespace velumetra::runtime
