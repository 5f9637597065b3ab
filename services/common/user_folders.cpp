/*
 * Finds the home, configuration and data folders from the environment first and the account
 * database last. The configuration and data folders share one rule and fall back on the home
 * folder, so they are missing only when it is too. Paths are only worked out: no folder is created
 * or checked for existence.
 */
#include "services/common/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace velumetra::services {

namespace {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  // Copied, since a later change of the environment may invalidate getenv's pointer.
  return std::string(value);
}

// getpwuid_r rather than getpwuid: the operations run on worker threads.
std::optional<std::filesystem::path> account_home_folder() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest. The size is only a start: ERANGE means too
  // small, and 16384 becomes 32768 for the next try.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int error;
  while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
         ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // An unknown user is not an error to getpwuid_r: it returns 0 and leaves `found` null.
  if (error != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  // The entry's strings lie in `buffer`, so the path must be copied before returning.
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  if (auto home = environment_value("HOME")) return std::filesystem::path(*home);
  return account_home_folder();
}

namespace {

// The base-directory rule: the variable when it holds an absolute path, otherwise `fallback`
// in the home folder.
std::optional<std::filesystem::path> base_folder(const char* variable, const char* fallback) {
  if (auto configured = environment_value(variable)) {
    std::filesystem::path folder(*configured);
    // A relative value such as "conf" falls through: with HOME=/srv/u the configuration folder is
    // then /srv/u/.config.
    if (folder.is_absolute()) return folder;
  }
  auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / fallback;
}

}  // namespace

std::optional<std::filesystem::path> config_folder() {
  return base_folder("XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> data_folder() {
  return base_folder("XDG_DATA_HOME", ".local/share");
}

}  // namespace velumetra::services
