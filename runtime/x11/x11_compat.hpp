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

// Some window managers (openbox among them) frame even an undecorated window and
// do not copy the client's input shape to the frame, so the frame swallows the
// clicks the client lets through. Clearing the input shape of every ancestor up
// to the root makes the whole stack click-through. Harmless where the window
// manager already does it; remove once the supported window managers all do.
void clear_frame_input_shape(GdkWindow* window);

// A timestamp for focus requests made outside an input event (a tray or D-Bus
// call): with none, focus-stealing prevention may refuse to raise the window.
guint32 current_user_time(GtkWidget* widget);

}  // namespace velumetra::runtime
