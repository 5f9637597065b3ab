/*
 * Tries an atomic exchange of the two folders first and falls back to two renames only where the
 * exchange is not supported. Other failures, such as a refused permission, go straight back with
 * their errno. On success both ways keep the previous bundle and answer with the folder where it
 * can be found.
 */
#include "services/updater/bundle_swap.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace velumetra::services::updater {
namespace {

namespace fs = std::filesystem;

runtime::Error os_failure(int error_number, int* error_out) {
  if (error_out) *error_out = error_number;
  return runtime::fail(std::error_code(error_number, std::generic_category()).message());
}

bool exchange_unsupported(int error_number) {
  return error_number == EINVAL || error_number == ENOSYS || error_number == EOPNOTSUPP;
}

}  // namespace

runtime::Result<fs::path> swap_folders(const fs::path& incoming, const fs::path& installed,
                                       int* error_number) {
  if (::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) {
    return incoming;
  }
  if (!exchange_unsupported(errno)) return os_failure(errno, error_number);
  return replace_by_two_renames(incoming, installed, error_number);
}

runtime::Result<fs::path> replace_by_two_renames(const fs::path& incoming,
                                                 const fs::path& installed, int* error_number) {
  std::string backup_template =
      (installed.parent_path() / ("." + installed.filename().string() + ".backup-XXXXXX")).string();
  if (!::mkdtemp(backup_template.data())) return os_failure(errno, error_number);
  const fs::path backup = backup_template;
  const fs::path previous = backup / "current_app";
  if (::rename(installed.c_str(), previous.c_str()) != 0) {
    // Saved first, since rmdir may overwrite errno.
    const int failure = errno;
    ::rmdir(backup.c_str());
    return os_failure(failure, error_number);
  }
  if (::rename(incoming.c_str(), installed.c_str()) != 0) {
    // When moving back fails too, the backup folder stays, as it holds the previous bundle.
    const int failure = errno;
    // The previous bundle must not be lost; moving it back is a rename within
    // the same folder it came from.
    if (::rename(previous.c_str(), installed.c_str()) == 0) ::rmdir(backup.c_str());
    return os_failure(failure, error_number);
  }
  // The backup folder, not current_app inside it, so that removing the answer leaves no empty
  // folder behind.
  return backup;
}

}  // namespace velumetra::services::updater
