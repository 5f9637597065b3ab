/*
 * Puts a file's content out of the way under a free name beside it, by renaming the file or by
 * writing a copy of bytes the caller has already read. Both ways try numbers from 1 upwards and
 * answer the new file name without its folder. A name found taken is passed over, except that
 * copying reuses a file that already holds the same bytes.
 */
#include "services/kept_data/moved_aside.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/core/file_descriptor.hpp"
#include "services/common/bounded_read.hpp"
#include "services/common/file_system.hpp"

namespace velumetra::services::kept_data {

namespace {

// For settings.json, 1 gives settings.unreadable.json and 2 gives settings.unreadable.2.json.
std::filesystem::path copy_name(const std::filesystem::path& path, int number) {
  const auto suffix = number == 1 ? std::string() : "." + std::to_string(number);
  return path.parent_path() /
         (path.stem().string() + ".unreadable" + suffix + path.extension().string());
}

bool holds(const std::filesystem::path& path, std::string_view content) {
  // The limit is the content's own size, so a longer file gives nothing and counts as different.
  auto read = read_at_most(path, content.size());
  return read && read.value() && *read.value() == content;
}

runtime::Result<void> write_new(const std::filesystem::path& path, std::string_view content) {
  runtime::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file.valid()) return runtime::fail_with_errno(errno);
  while (!content.empty()) {
    const ssize_t written = ::write(file.get(), content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      // Saved first, since removing the half-written file may change errno.
      const int error = errno;
      (void)remove_entry(path);
      return runtime::fail_with_errno(error);
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(file.get()) != 0) return runtime::fail_with_errno(errno);
  return runtime::success();
}

}  // namespace

runtime::Result<std::string> move_aside(const std::filesystem::path& path) {
  for (int number = 1;; ++number) {
    const auto target = copy_name(path, number);
    // No-replace: an earlier copy is never overwritten, even by another program at that moment.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return target.filename().string();
    }
    if (errno == EEXIST) continue;
    // EINVAL and ENOSYS are taken to mean that the flag is not supported; other errors end the
    // search.
    if (errno != EINVAL && errno != ENOSYS) return runtime::fail_with_errno(errno);
    // A file system that cannot refuse to replace: look first.
    if (entry_exists(target)) continue;
    if (::rename(path.c_str(), target.c_str()) != 0) return runtime::fail_with_errno(errno);
    return target.filename().string();
  }
}

runtime::Result<std::string> copy_aside(const std::filesystem::path& path,
                                        std::string_view content) {
  for (int number = 1;; ++number) {
    const auto target = copy_name(path, number);
    if (entry_exists(target)) {
      // Content set aside before gets its earlier name again, so repeated openings do not pile up
      // equal copies.
      if (holds(target, content)) return target.filename().string();
      continue;
    }
    auto written = write_new(target, content);
    if (written) return target.filename().string();
    // EEXIST means the name was taken after the check above, so the next number is tried.
    if (written.error().system_error != EEXIST) return written.error();
  }
}

}  // namespace velumetra::services::kept_data
