#include "runtime/x11/x11_compat.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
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

void clear_frame_input_shape(GdkWindow* window) {
  if (!GDK_IS_X11_WINDOW(window)) return;
  auto* display = GDK_WINDOW_XDISPLAY(window);
  ::Window current = GDK_WINDOW_XID(window);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  gdk_x11_display_error_trap_push(gdk_window_get_display(window));
  while (XQueryTree(display, current, &root, &parent, &children, &count)) {
    const UniqueHandle<::Window, XFree> listed(children);
    children = nullptr;
    if (parent == 0 || parent == root) break;
    XShapeCombineRectangles(display, parent, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    current = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(window));
}

guint32 current_user_time(GtkWidget* widget) {
  const auto event_time = gtk_get_current_event_time();
  if (event_time != GDK_CURRENT_TIME) return event_time;
  auto* window = gtk_widget_get_window(widget);
  if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_get_server_time(window);
  return GDK_CURRENT_TIME;
}

}  // namespace velumetra::runtime
