#include "runtime/gtk/desktop_identity.hpp"

#include <gdk/gdk.h>
#include <glib.h>

namespace velumetra::runtime {

void announce_desktop_identity(const Identity& identity) {
  // The program name becomes the instance half of WM_CLASS. The class half was
  // fixed when the display opened, as a capitalised program name, which no
  // desktop entry is named after.
  g_set_prgname(identity.identifier.c_str());
  gdk_set_program_class(identity.identifier.c_str());
  g_set_application_name(identity.product_name.c_str());
}

}  // namespace velumetra::runtime
