/*
 * Turns RGBA pixels into a PNG file in memory in two passes of libpng's simplified API, the first
 * only to learn the size.
 */
#include "services/images/png_encoding.hpp"

#include <png.h>

namespace velumetra::services::images {

std::optional<std::string> encode_png(const Pixels& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.width);
  image.height = static_cast<png_uint_32>(pixels.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, pixels.rgba.data(), 0, nullptr)) {
    return std::nullopt;
  }
  std::string file(size, '\0');
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.rgba.data(), 0, nullptr)) {
    return std::nullopt;
  }
  // The write sets `size` to the bytes it really used, so any surplus is cut off.
  file.resize(size);
  return file;
}

}  // namespace velumetra::services::images
