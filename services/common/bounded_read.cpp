/*
 * Opens, checks and reads a file through one descriptor, with three outcomes to tell apart: the
 * content, an empty optional for a file over the limit, or an error naming the path and the step
 * that failed.
 */
#include "services/common/bounded_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/core/file_descriptor.hpp"

namespace velumetra::services {

namespace {

runtime::Error failure(const std::filesystem::path& path, const char* what, int error) {
  return runtime::fail_with_errno(
      std::string(what) + " " + path.string() + ": " + std::strerror(error), error);
}

}  // namespace

runtime::Result<std::optional<std::string>> read_at_most(const std::filesystem::path& path,
                                                         std::size_t limit) {
  // Not blocking: opening a FIFO for reading would wait for a writer.
  const runtime::FileDescriptor file(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return failure(path, "cannot open", errno);
  struct stat status {};
  // The check is made on the open descriptor, not on the path, so what is checked is what gets
  // read even if the path is replaced meanwhile.
  if (::fstat(file.get(), &status) != 0) return failure(path, "cannot look at", errno);
  if (!S_ISREG(status.st_mode)) return runtime::fail(path.string() + " is not a regular file");

  std::string content;
  // Files are read whole: one allocation for the size the file says it has.
  if (status.st_size > 0)
    content.reserve(std::min(static_cast<std::size_t>(status.st_size), limit + 1));
  char buffer[64 * 1024];
  // Content of exactly `limit` bytes needs one more read to find the end. With a limit of 10, a
  // 10-byte file gives 10, then 0, and is returned; an 11-byte file ends the loop at 11 and gives
  // the empty optional.
  while (content.size() <= limit) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(path, "cannot read", errno);
    if (got == 0) return std::optional<std::string>(std::move(content));
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>();
}

}  // namespace velumetra::services
