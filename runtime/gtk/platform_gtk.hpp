// The desktop platform: GTK on X11 (XWayland included) or on a Wayland desktop with the layer
// shell, WebKitGTK for the pages, the tray on the session bus.
#pragma once

#include <memory>

#include "runtime/core/platform.hpp"

namespace velumetra::runtime {

std::unique_ptr<Platform> make_gtk_platform();

}  // namespace velumetra::runtime
