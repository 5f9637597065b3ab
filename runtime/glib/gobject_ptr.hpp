// Owning handles for GLib-family objects, buffers and errors, so no early return leaks one.
// Every GLib release outside this file goes through one of them.
#pragma once

#include <gio/gio.h>
#include <glib-object.h>

#include <memory>

#include "runtime/core/unique_handle.hpp"

namespace velumetra::runtime {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to an object someone else owns.
template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;
// Any other block from g_malloc: `GMemoryPtr<guchar> decoded(g_base64_decode(...));`
template <class T>
using GMemoryPtr = std::unique_ptr<T, GFree>;

using GErrorPtr = UniqueHandle<GError, g_error_free>;
using GBytesPtr = UniqueHandle<GBytes, g_bytes_unref>;
using GVariantPtr = UniqueHandle<GVariant, g_variant_unref>;
using GMainLoopPtr = UniqueHandle<GMainLoop, g_main_loop_unref>;
using GSourcePtr = UniqueHandle<GSource, g_source_unref>;
using GDBusNodeInfoPtr = UniqueHandle<GDBusNodeInfo, g_dbus_node_info_unref>;
using GKeyFilePtr = UniqueHandle<GKeyFile, g_key_file_unref>;
// A NULL-terminated array of strings, as g_shell_parse_argv and g_strsplit give.
using GStrvPtr = UniqueHandle<gchar*, g_strfreev>;

// For out-parameters: `GErrorOut error; call(..., error.out());`
class GErrorOut {
 public:
  GErrorOut() = default;
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;

  GError** out() { return &raw_; }
  ~GErrorOut() {
    if (raw_) g_error_free(raw_);
  }
  explicit operator bool() const { return raw_ != nullptr; }
  const GError* get() const { return raw_; }
  const char* message() const { return raw_ ? raw_->message : ""; }

 private:
  GError* raw_ = nullptr;
};

}  // namespace velumetra::runtime
