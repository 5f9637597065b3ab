// Small X11 helpers for what GTK does not cover. Each says when it can go.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace velumetra::runtime {

// The overlay relies on keep-above, placement and input shapes, which ordinary
// Wayland surfaces ignore, so without the layer shell GTK is held to X11
// (XWayland inside a Wayland session, GNOME's among them). Call before GTK opens
// its display. Remove once every supported Wayland desktop offers a layer shell.
void use_x11_backend();

// Why no X11 display could be opened, worded for the user on standard error.
std::string no_x11_display_message();

// Whether the X server is XWayland: there the Wayland compositor, not the X server, decides which
// window the pointer is over. XWayland 23.1 and later offer an extension of that name; every
// version names its input devices "xwayland-…".
bool is_xwayland(GdkDisplay* display);

// A timestamp for focus requests made outside an input event (a tray or D-Bus
// call): with none, focus-stealing prevention may refuse to raise the window.
guint32 current_user_time(GtkWidget* widget);

}  // namespace velumetra::runtime
