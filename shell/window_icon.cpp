/*
 * Wraps the compiled-in RGBA bytes as an image, or gives none when their count does not fit.
 */
#include "shell/window_icon.hpp"

#include <string_view>

namespace velumetra::generated {
std::string_view window_icon_rgba();
}

namespace velumetra::shell {

std::optional<runtime::RgbaImage> default_window_icon() {
  constexpr int kSide = 32;
  const auto bytes = generated::window_icon_rgba();
  // Four bytes a pixel: 32 * 32 * 4 = 4096.
  if (bytes.size() != kSide * kSide * 4) return std::nullopt;
  return runtime::RgbaImage{
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, kSide, kSide};
}

}  // namespace velumetra::shell
