// Update packages as the server could send them: any bytes, seeded with real
// archives. Whatever the archive holds, nothing may appear outside the folder it
// is unpacked into, and no link left inside may lead out of it.
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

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

void make_searchable(const fs::path& root);

// One scratch folder for the whole run, removed at exit: the destination and a
// sibling that must stay empty. In memory where the system has a memory file
// system: on a disk that discards freed blocks, making and removing folders is most
// of each run.
class ScratchFolder {
 public:
  ScratchFolder() {
    const std::string pattern = "velumetra-fuzz-XXXXXX";
    if (::access("/dev/shm", W_OK) == 0) {
      std::string in_memory = "/dev/shm/" + pattern;
      if (g_mkdtemp(in_memory.data())) {
        path_ = in_memory;
        return;
      }
    }
    std::unique_ptr<gchar, GFreeRelease> made(g_dir_make_tmp(pattern.c_str(), nullptr));
    if (!made) std::abort();
    path_ = made.get();
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    make_searchable(path_);
    std::error_code error;
    fs::remove_all(path_, error);
  }

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& scratch() {
  static const ScratchFolder folder;
  return folder.path();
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
void make_searchable(const fs::path& root) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it);
       it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) ::chmod(it->path().c_str(), 0700);
  }
}

// The destination itself stays for the next input.
void empty_unpacked(const fs::path& root) {
  make_searchable(root);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root, error)) fs::remove_all(entry.path(), error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path destination = scratch() / "bundle";
  const fs::path outside = scratch() / "outside";
  static const bool made = fs::create_directories(destination) && fs::create_directories(outside);
  (void)made;

  velumetra::services::updater::UnpackLimits limits;
  limits.max_content_bytes = 1 << 20;
  limits.max_entries = 200;
  (void)velumetra::services::updater::unpack_package(
      std::string_view(reinterpret_cast<const char*>(data), size), destination, limits);

  std::error_code error;
  const bool only_ours = std::distance(fs::directory_iterator(scratch(), error), {}) == 2;
  const bool outside_empty = fs::is_empty(outside, error);
  if (!only_ours || !outside_empty || !nothing_leads_out(destination)) std::abort();
  empty_unpacked(destination);
  return 0;
}
