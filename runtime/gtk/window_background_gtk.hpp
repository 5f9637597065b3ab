// A window's own colour under its page: the toolkit's window background and the web view's,
// both set before the window first maps, so that the window shows this colour until its page
// paints, and wherever the page paints nothing.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "runtime/core/window_definition.hpp"

namespace velumetra::runtime {

void paint_background(GtkWindow* window, WebKitWebView* view, Colour colour);

}  // namespace velumetra::runtime
