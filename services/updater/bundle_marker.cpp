/*
 * Turns the marker file of a bundle folder into an id and a version, or into an error that says
 * why there is no valid marker. The file is opened, checked and read through one descriptor, then
 * parsed, and the two strings are handed on as they stand. Comparing them with an expected id or
 * version is left to the caller.
 */
#include "services/updater/bundle_marker.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "runtime/core/file_descriptor.hpp"

namespace velumetra::services::updater {
namespace {

// A marker is two short strings; anything larger is not one.
constexpr off_t kMaxMarkerBytes = 64 * 1024;

std::string no_marker_text(const std::string& why) {
  return std::string("The bundle has no valid ") + kBundleMarkerFileName + " marker: " + why;
}

runtime::Error no_marker(const std::string& why) {
  return runtime::fail(no_marker_text(why));
}

runtime::Error no_marker_file(int error_number) {
  return runtime::fail_with_errno(no_marker_text(runtime::system_text(error_number)), error_number);
}

// Type and size are asked of the open descriptor, not of the path, so they describe the very file
// that is read. O_NONBLOCK keeps the open from waiting on a FIFO without a writer, which the
// regular-file check then refuses.
runtime::Result<std::string> read_small_regular_file(const std::filesystem::path& path) {
  // Not followed: a link could make any file of the system pass for the marker.
  runtime::FileDescriptor file(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return no_marker_file(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return no_marker("not a regular file");
  }
  if (status.st_size > kMaxMarkerBytes) return no_marker("too large");
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  std::size_t filled = 0;
  // One read may bring less than asked. A file that shrank since fstat ends the loop early; one
  // that grew is cut at the size seen then.
  while (filled < text.size()) {
    const ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return no_marker_file(errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  text.resize(filled);
  return text;
}

}  // namespace

runtime::Result<BundleMarker> read_bundle_marker(const std::filesystem::path& bundle_folder) {
  auto text = read_small_regular_file(bundle_folder / kBundleMarkerFileName);
  if (!text) return text.error();
  const auto json = nlohmann::json::parse(text.value(), nullptr, /*allow_exceptions=*/false);
  // A text that does not parse yields a discarded value, which is no object either, so it ends
  // here too.
  if (!json.is_object()) return no_marker("not a JSON object");
  const auto id = json.find("id");
  const auto version = json.find("version");
  if (id == json.end() || !id->is_string() || version == json.end() || !version->is_string()) {
    return no_marker("it needs the strings \"id\" and \"version\"");
  }
  return BundleMarker{id->get<std::string>(), version->get<std::string>()};
}

}  // namespace velumetra::services::updater
