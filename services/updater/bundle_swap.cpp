/*
 * Replaces the installed folder by renames alone, so no file content is copied and both folders
 * must lie on one file system. The atomic exchange is tried first; two renames through a backup
 * folder are used only where it is not supported.
 */
#include "services/updater/bundle_swap.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace velumetra::services::updater {
namespace {

namespace fs = std::filesystem;

bool exchange_unsupported(int error_number) {
  return error_number == EINVAL || error_number == ENOSYS || error_number == EOPNOTSUPP;
}

}  // namespace

// After an exchange the previous bundle lies at the `incoming` path itself; after the fallback it
// lies inside the answered folder, as current_app.
runtime::Result<fs::path> swap_folders(const fs::path& incoming, const fs::path& installed) {
  if (::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) {
    return incoming;
  }
  // Other failures, such as a refused permission, are reported without trying the fallback.
  if (!exchange_unsupported(errno)) return runtime::fail_with_errno(errno);
  return replace_by_two_renames(incoming, installed);
}

runtime::Result<fs::path> replace_by_two_renames(const fs::path& incoming,
                                                 const fs::path& installed) {
  std::string backup_template =
      (installed.parent_path() / ("." + installed.filename().string() + ".backup-XXXXXX")).string();
  if (!::mkdtemp(backup_template.data())) return runtime::fail_with_errno(errno);
  const fs::path backup = backup_template;
  const fs::path previous = backup / "current_app";
  if (::rename(installed.c_str(), previous.c_str()) != 0) {
    // Saved before rmdir, which may overwrite errno.
    const int failure = errno;
    ::rmdir(backup.c_str());
    return runtime::fail_with_errno(failure);
  }
  if (::rename(incoming.c_str(), installed.c_str()) != 0) {
    // If moving back fails too, the backup folder stays, since it holds the previous bundle.
    const int failure = errno;
    // The previous bundle must not be lost; moving it back is a rename within
    // the same folder it came from.
    if (::rename(previous.c_str(), installed.c_str()) == 0) ::rmdir(backup.c_str());
    return runtime::fail_with_errno(failure);
  }
  return backup;
}

}  // namespace velumetra::services::updater
