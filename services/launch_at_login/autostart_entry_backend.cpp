#include "services/launch_at_login/autostart_entry_backend.hpp"

#include <glib.h>

#include <string_view>
#include <utility>

#include "runtime/glib/gobject_ptr.hpp"
#include "services/common/file_system.hpp"
#include "services/common/user_folders.hpp"

namespace velumetra::services {

namespace {

// One argument of an Exec line. The whole argument is quoted, so no reserved
// character can split it; inside the quotes the four characters that keep a
// meaning there are escaped. A '%' never gets here (see entry_text). The key-file
// escaping of backslashes comes on top, when the value is set.
std::string exec_argument(std::string_view argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    switch (c) {
      case '"':
      case '`':
      case '$':
      case '\\':
        quoted += '\\';
        quoted += c;
        break;
      default:
        quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace

AutostartEntryBackend::AutostartEntryBackend(std::string entry_name)
    : entry_name_(std::move(entry_name)) {}

runtime::Result<std::filesystem::path> AutostartEntryBackend::entry_file() const {
  auto config = config_folder();
  if (!config) return runtime::fail("cannot find the user's home folder");
  return *config / "autostart" / (entry_name_ + ".desktop");
}

runtime::Result<void> AutostartEntryBackend::make_entry_folder(
    const std::filesystem::path& folder) const {
  // The base-directory rule asks for 0700 on the configuration folders it creates.
  return make_folder_with_parents(folder, 0700);
}

runtime::Result<std::string> AutostartEntryBackend::entry_text(
    const std::filesystem::path& program) const {
  const auto& path = program.native();
  // Key files hold UTF-8 only; a reader refuses the whole entry otherwise.
  if (!g_utf8_validate_len(path.data(), path.size(), nullptr)) {
    return runtime::fail("a desktop entry cannot name a program whose path is not UTF-8");
  }
  // The Exec rules write '%' as "%%", but the launchers look the program up before
  // they undo that, so no desktop would ever start it.
  if (path.find('%') != std::string::npos) {
    return runtime::fail("desktops do not start a program whose path holds '%': " + path);
  }
  runtime::GKeyFilePtr entry(g_key_file_new());
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  g_key_file_set_string(entry.get(), group, G_KEY_FILE_DESKTOP_KEY_TYPE,
                        G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
  g_key_file_set_string(entry.get(), group, G_KEY_FILE_DESKTOP_KEY_NAME, entry_name_.c_str());
  // Once the program is gone (its package removed), the desktop skips the entry instead of
  // failing to start it at every login. A plain string: only the key file's escaping applies.
  g_key_file_set_string(entry.get(), group, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, path.c_str());
  g_key_file_set_string(entry.get(), group, G_KEY_FILE_DESKTOP_KEY_EXEC,
                        exec_argument(program.string()).c_str());
  g_key_file_set_boolean(entry.get(), group, "X-GNOME-Autostart-enabled", TRUE);
  gsize length = 0;
  runtime::GCharPtr text(g_key_file_to_data(entry.get(), &length, nullptr));
  return runtime::Result<std::string>(std::string(text.get(), length));
}

}  // namespace velumetra::services
