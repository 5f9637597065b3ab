// Program path -> autostart entry -> read back as a desktop reads it -> the same
// path, or a refusal that says why. The path may be any bytes a file name can hold.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/launch_at_login/autostart_entry_backend.hpp"

namespace {

struct GFreeRelease {
  void operator()(void* memory) const { g_free(memory); }
};
struct StrvRelease {
  void operator()(gchar** vector) const { g_strfreev(vector); }
};
struct KeyFileRelease {
  void operator()(GKeyFile* key_file) const { g_key_file_unref(key_file); }
};

// Key-file unescaping, then the Exec quoting undone; any field code is a failure,
// since the entry passes no file or address to the program.
std::optional<std::vector<std::string>> command_of(const std::string& text) {
  std::unique_ptr<GKeyFile, KeyFileRelease> entry(g_key_file_new());
  if (!g_key_file_load_from_data(entry.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    return std::nullopt;
  }
  std::unique_ptr<gchar, GFreeRelease> exec(g_key_file_get_string(
      entry.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
  if (!exec || std::string_view(exec.get()).find('%') != std::string_view::npos) {
    return std::nullopt;
  }
  gchar** raw_argv = nullptr;
  if (!g_shell_parse_argv(exec.get(), nullptr, &raw_argv, nullptr)) return std::nullopt;
  std::unique_ptr<gchar*, StrvRelease> argv(raw_argv);
  return std::vector<std::string>(argv.get(), argv.get() + g_strv_length(argv.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  if (name.find('\0') != std::string_view::npos) return 0;  // no file name holds one
  const std::string program = "/" + std::string(name);

  static const velumetra::services::AutostartEntryBackend backend("Velumetra");
  auto text = backend.entry_text(program);
  if (!text) {
    if (text.error().message.empty()) std::abort();
    return 0;
  }
  if (command_of(text.value()) != std::vector<std::string>{program}) std::abort();
  return 0;
}
