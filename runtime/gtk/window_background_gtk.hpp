// A window's own colour under its page: the toolkit's window background, set before the window
// first maps, so that the window shows this colour until its content paints (the web view has a
// background of its own to set too).
#pragma once

#include <gtk/gtk.h>

#include "runtime/core/window_definition.hpp"

namespace velumetra::runtime {

void paint_background(GtkWindow* window, Colour colour);

}  // namespace velumetra::runtime
