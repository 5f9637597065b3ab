// Tray images as the StatusNotifierItem protocol carries them: ARGB32 words in
// network byte order, one image per entry of an a(iiay) array.
#pragma once

#include <glib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/icon.hpp"

namespace velumetra::runtime {

struct IconPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;  // A R G B per pixel, row by row
};

// Fails when the size is not positive or the buffer does not hold
// width * height * 4 bytes.
Result<IconPixmap> to_icon_pixmap(const RgbaImage& image);

// A floating a(iiay) value: the one pixmap, or an empty array without one.
GVariant* pixmap_array(const std::optional<IconPixmap>& pixmap);

}  // namespace velumetra::runtime
