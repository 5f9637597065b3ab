// Any file a user could pick as a picture. Whatever its bytes, the check refuses it or keeps a
// picture within the limits, under a content name; and what it keeps of an animation (a PNG it
// wrote itself) passes the same check unchanged, with the same sides.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "runtime/core/image_files.hpp"
#include "services/images/image_check.hpp"
#include "services/images/image_store.hpp"

namespace images = velumetra::services::images;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const auto checked = images::check_image(file);
  const auto* kept = std::get_if<images::KeptImage>(&checked);
  if (!kept) return 0;
  if (!images::within_sides(kept->width, kept->height)) std::abort();
  if (!velumetra::runtime::is_image_name(images::content_name(*kept))) std::abort();
  if (kept->bytes == file) return 0;
  if (kept->kind != images::KeptKind::png) std::abort();
  const auto again = images::check_image(kept->bytes);
  const auto* same = std::get_if<images::KeptImage>(&again);
  if (!same || same->bytes != kept->bytes || same->width != kept->width ||
      same->height != kept->height) {
    std::abort();
  }
  return 0;
}
