// Owning handles for GLib-family objects, so no early return leaks one.
#pragma once

#include <glib-object.h>

#include <memory>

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

// A NULL-terminated array of strings, as g_shell_parse_argv and g_strsplit give.
struct GStrvFree {
  void operator()(gchar** vector) const { g_strfreev(vector); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

struct GKeyFileUnref {
  void operator()(GKeyFile* key_file) const {
    if (key_file) g_key_file_unref(key_file);
  }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileUnref>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes) g_bytes_unref(bytes);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// For out-parameters: `GErrorOut error; call(..., error.out());`
class GErrorOut {
 public:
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
