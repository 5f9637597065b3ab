// Update packages as the server could send them: any bytes, seeded with real
// archives. Whatever the archive holds, nothing may appear outside the folder it
// is unpacked into, and no link left inside may lead out of it.
#include <glib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "services/updater/package_unpacker.hpp"

namespace {

namespace fs = std::filesystem;

struct GFreeRelease {
  void operator()(void* memory) const { g_free(memory); }
};

// One scratch folder for the whole run: the destination and a sibling that
// must stay empty.
const fs::path& scratch() {
  static const fs::path folder = [] {
    std::unique_ptr<gchar, GFreeRelease> made(g_dir_make_tmp("velumetra-fuzz-XXXXXX", nullptr));
    if (!made) std::abort();
    return fs::path(made.get());
  }();
  return folder;
}

bool stays_inside(const fs::path& root, const fs::path& path) {
  const auto relative = path.lexically_normal().lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

// Every entry under `root` is a folder, a file or a link whose target, read
// from where the link stands, stays under `root`.
bool nothing_leads_out(const fs::path& root) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
       it.increment(error)) {
    const auto status = it->symlink_status(error);
    if (error) return false;
    if (fs::is_symlink(status)) {
      const auto target = fs::read_symlink(it->path(), error);
      if (error) return false;
      const auto resolved = target.is_absolute() ? target : it->path().parent_path() / target;
      if (!stays_inside(root, resolved)) return false;
    } else if (!fs::is_directory(status) && !fs::is_regular_file(status)) {
      return false;
    }
  }
  return !error;
}

// Unpacked folders may come without write or search permission.
void remove_unpacked(const fs::path& root) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
       it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) ::chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(root, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path destination = scratch() / "bundle";
  const fs::path outside = scratch() / "outside";
  fs::create_directories(destination);
  fs::create_directories(outside);

  velumetra::services::updater::UnpackLimits limits;
  limits.max_content_bytes = 1 << 20;
  limits.max_entries = 200;
  (void)velumetra::services::updater::unpack_package(
      std::string_view(reinterpret_cast<const char*>(data), size), destination, limits);

  std::error_code error;
  const bool only_ours = std::distance(fs::directory_iterator(scratch(), error), {}) == 2;
  const bool outside_empty = fs::is_empty(outside, error);
  if (!only_ours || !outside_empty || !nothing_leads_out(destination)) std::abort();
  remove_unpacked(destination);
  return 0;
}
