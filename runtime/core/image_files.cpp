/*
 * Turns a page path into an open picture file. The path must carry the image prefix and what
 * follows must pass the name rule; only then is the disk touched. That rule lives in kind_of
 * alone, so the name check, the media type and the opening cannot disagree.
 */
#include "runtime/core/image_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace velumetra::runtime {
namespace {

constexpr std::size_t kDigestDigits = 64;

struct Kind {
  std::string_view extension;  // with its dot
  std::string_view media_type;
};

constexpr std::array<Kind, 3> kKinds = {{
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".webp", "image/webp"},
}};

bool is_lowercase_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

const Kind* kind_of(std::string_view name) {
  // Shorter names must stop here, since substr from past the end would throw; exactly 64
  // characters leave no extension.
  if (name.size() <= kDigestDigits) return nullptr;
  const auto digest = name.substr(0, kDigestDigits);
  if (!std::all_of(digest.begin(), digest.end(), is_lowercase_hex)) return nullptr;
  // All that follows the digits must equal an extension: ".png" passes, ".PNG" and ".png.txt" do
  // not.
  const auto extension = name.substr(kDigestDigits);
  for (const auto& kind : kKinds) {
    if (extension == kind.extension) return &kind;
  }
  return nullptr;
}

}  // namespace

std::filesystem::path image_folder(const std::filesystem::path& user_data_folder,
                                   std::string_view identifier) {
  return user_data_folder / std::filesystem::path(identifier) / "images";
}

bool is_image_name(std::string_view name) {
  return kind_of(name) != nullptr;
}

std::string image_media_type(std::string_view name) {
  const auto* kind = kind_of(name);
  return std::string(kind ? kind->media_type : "application/octet-stream");
}

bool is_image_page_path(std::string_view page_path) {
  return page_path.starts_with(kImagePagePrefix);
}

Result<KeptImageFile> open_image_for_page(const std::filesystem::path& folder,
                                          std::string_view page_path) {
  if (!is_image_page_path(page_path)) return fail("not an image path");
  // A content name has no slash, no dot-dot and no escape, so the file lies in the folder.
  const auto name = page_path.substr(kImagePagePrefix.size());
  if (!is_image_name(name)) return fail("not an image name");
  const auto path = folder / std::filesystem::path(name);
  // Not blocking: nothing but a regular file is served, and a FIFO would wait for a writer.
  FileDescriptor file(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
  // A symbolic link as the last component fails here, because of O_NOFOLLOW.
  if (file.get() < 0) return fail_with_errno(errno);
  struct stat status {};
  // Asks the open descriptor, not the path, so the file checked is the file handed out even if the
  // name is replaced meanwhile.
  if (::fstat(file.get(), &status) != 0) return fail_with_errno(errno);
  if (!S_ISREG(status.st_mode)) return fail("not a regular file");
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > kMaxImageFileBytes) return fail("larger than an image may be");
  // The caller now owns the descriptor; a failure after the open closes it instead.
  return KeptImageFile{std::move(file), size, image_media_type(name)};
}

}  // namespace velumetra::runtime
