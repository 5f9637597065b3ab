// The overlay's native Wayland form: a layer surface on the compositor's overlay layer, where
// the compositor offers the layer shell (wlroots desktops, KDE Plasma). Elsewhere (X11, or a
// Wayland desktop without it, such as GNOME) the overlay is an X11 window (XWayland).
#pragma once

#include <gtk/gtk.h>

namespace velumetra::runtime {

// Whether this is a Wayland session whose compositor offers the layer shell. Asks the
// compositor itself, before GTK opens any display, so that GTK can be held to X11 otherwise.
bool layer_shell_session();

// Makes the window, not yet realized, a layer surface above every window (full-screen ones
// included), stretched over its whole output, taking no keyboard and reserving no room.
// Answers false, changing nothing, where the display has no layer shell.
bool make_overlay_layer_surface(GtkWindow* window);

// Puts the layer surface on this output (the compositor maps it again there).
void put_layer_surface_on(GtkWindow* window, GdkMonitor* monitor);

}  // namespace velumetra::runtime
