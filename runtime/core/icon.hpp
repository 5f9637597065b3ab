// A raw 8-bit RGBA image, as the window icon and the tray use it.
#pragma once

#include <cstdint>
#include <span>

namespace velumetra::runtime {

struct RgbaImage {
  std::span<const std::uint8_t> pixels;  // width * height * 4 bytes, row by row, R G B A
  int width = 0;
  int height = 0;
};

}  // namespace velumetra::runtime
