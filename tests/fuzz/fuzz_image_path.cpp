// The path part of any address a web view asks our scheme for under /images/. Whatever the
// path, the only file served is the folder's one content-named picture, for exactly its path;
// the content-named file beside the folder and the folder's other files never are.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "runtime/core/image_files.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kKept = std::string(64, 'a') + ".png";

struct Folder {
  fs::path root;
  fs::path images;

  Folder() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "velumetra-fuzz-image-path-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    images = root / "images";
    fs::create_directory(images);
    std::ofstream(images / kKept) << "kept";
    std::ofstream(images / "notes.txt") << "other";
    std::ofstream(root / (std::string(64, 'b') + ".png")) << "beside";
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto served = velumetra::runtime::open_image_for_page(folder.images, path);
  if (!served) return 0;
  if (path != "/images/" + kKept || served.value().size != 4 ||
      served.value().media_type != "image/png") {
    std::abort();
  }
  return 0;
}
