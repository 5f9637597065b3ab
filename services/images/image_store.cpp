/*
 * Keeps each picture as one file named by a hash of its bytes, so the same bytes of the same kind
 * are stored once. keep_image works out the name, tests it, and writes only when no such file is
 * there; forget_images walks the folder and removes what the caller's set does not hold. There is
 * no index: the folder's listing is the only record.
 */
#include "services/images/image_store.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "runtime/core/image_files.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "services/common/file_system.hpp"

namespace velumetra::services::images {
namespace {

const char* extension_of(KeptKind kind) {
  switch (kind) {
    case KeptKind::png:
      return ".png";
    case KeptKind::jpeg:
      return ".jpg";
    case KeptKind::webp:
      return ".webp";
  }
  return ".png";
}

// A file of that name is that content: it was written whole under its name.
bool kept_already(const std::filesystem::path& path, std::size_t size) {
  // lstat does not follow links, so a symbolic link under that name does not count as kept, nor
  // does a file of another size; keep_image then goes on to write.
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         static_cast<std::size_t>(status.st_size) == size;
}

}  // namespace

std::string content_name(const KeptImage& image) {
  runtime::GCharPtr digest(g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(image.bytes.data()), image.bytes.size()));
  return std::string(digest.get()) + extension_of(image.kind);
}

runtime::Result<std::string> keep_image(const std::filesystem::path& folder,
                                        const KeptImage& image) {
  auto name = content_name(image);
  // Tested before the disk is touched: forget_images skips names that fail this same test, so a
  // file written under one would never be removed by it.
  if (!runtime::is_image_name(name)) return runtime::fail("no content name for " + name);
  const auto path = folder / name;
  if (kept_already(path, image.bytes.size())) return name;
  if (auto made = make_folder_with_parents(folder, 0700); !made) return made.error();
  if (auto written = write_file_atomically(path, image.bytes, 0600); !written) {
    return written.error();
  }
  return name;
}

runtime::Result<std::vector<std::string>> forget_images(const std::filesystem::path& folder,
                                                        const std::set<std::string>& kept) {
  std::vector<std::string> removed;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error == std::errc::no_such_file_or_directory) return removed;
  if (error) return runtime::fail_with_errno(error.value());
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return runtime::fail_with_errno(error.value());
    auto name = entries->path().filename().string();
    if (!runtime::is_image_name(name) || kept.contains(name)) continue;
    // Only what the store writes: a folder of such a name was made by someone else.
    std::error_code unknown;
    // The link itself is judged, not its target, so a link to a folder goes on to removal.
    if (entries->symlink_status(unknown).type() == std::filesystem::file_type::directory) continue;
    if (auto gone = remove_entry(entries->path()); !gone) return gone.error();
    removed.push_back(std::move(name));
  }
  // A failed increment turns the iterator into the end one, so the loop just stops and the error
  // is caught here.
  if (error) return runtime::fail_with_errno(error.value());
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace velumetra::services::images
