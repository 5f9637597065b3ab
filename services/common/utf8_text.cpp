/*
 * Lets GLib repair the bytes, given their length so that no terminating NUL is needed.
 */
#include "services/common/utf8_text.hpp"

#include <glib.h>

#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::services {

std::string valid_utf8(std::string_view bytes) {
  runtime::GCharPtr valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  return valid.get();
}

}  // namespace velumetra::services
