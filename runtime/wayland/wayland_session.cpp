#include "runtime/wayland/wayland_session.hpp"

#include <glib.h>

#include <string_view>

namespace velumetra::runtime {

bool wayland_session() {
  const char* socket = g_getenv("WAYLAND_DISPLAY");
  const char* type = g_getenv("XDG_SESSION_TYPE");
  // A session that says it is X11 keeps X11 even when a Wayland socket is around.
  return socket && *socket && !(type && std::string_view(type) == "x11");
}

}  // namespace velumetra::runtime
