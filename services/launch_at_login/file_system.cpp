/*
 * Wraps the system's file calls so that each failing step returns a `Result` with the system's
 * message for errno. Writing goes from `open` through `write_all` to a checked `close`, with
 * `FileDescriptor` closing the file on an early return. Existing folders and absent entries count
 * as success for the make and remove steps.
 */
#include "services/launch_at_login/file_system.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace velumetra::services {

namespace {

// Takes the number as an argument, so callers pass errno at once, before another call can change
// it.
runtime::Error os_failure(int error_number) {
  return runtime::fail(std::error_code(error_number, std::generic_category()).message());
}

// Owns an open file descriptor; closing is checked separately by the writer.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  // Two owners of one descriptor would close it twice, and the second close could hit an unrelated
  // file that had been given the same number.
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  int get() const { return descriptor_; }
  // Closes now and reports the result: a delayed write error can surface here.
  int close() { return ::close(std::exchange(descriptor_, -1)); }

 private:
  int descriptor_;
};

runtime::Result<void> write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(descriptor, text.data(), text.size());
    if (written < 0) {
      // A signal arrived before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    // `write` may take only part: if 4 of 10 bytes go out, the next pass offers the remaining 6.
    text.remove_prefix(static_cast<size_t>(written));
  }
  return runtime::success();
}

}  // namespace

bool entry_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

runtime::Result<void> make_folder(const std::filesystem::path& folder, mode_t mode) {
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return os_failure(errno);
  return runtime::success();
}

runtime::Result<void> make_folder_with_parents(const std::filesystem::path& folder, mode_t mode) {
  if (g_mkdir_with_parents(folder.c_str(), static_cast<gint>(mode)) != 0) {
    return os_failure(errno);
  }
  return runtime::success();
}

runtime::Result<void> write_text_file(const std::filesystem::path& path, std::string_view text) {
  // O_TRUNC empties an existing file here, before any of `text` is written. O_CLOEXEC keeps the
  // descriptor out of programs started meanwhile.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return os_failure(errno);
  if (auto written = write_all(file.get(), text); !written) return written;
  // `close` has already set the descriptor to -1, so the destructor does not close it again, even
  // when this reports a failure.
  if (file.close() != 0) return os_failure(errno);
  return runtime::success();
}

runtime::Result<void> remove_entry(const std::filesystem::path& path) {
  // ENOTDIR: a parent on the way is not a folder, so nothing can be there.
  if (::remove(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    return os_failure(errno);
  }
  return runtime::success();
}

}  // namespace velumetra::services
