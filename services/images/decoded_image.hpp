// What one format's decoder tells of a file, and why it may refuse it. Each decoder reads the
// whole file with the format's own library, strictly: a file its library reads only in part is
// damaged, since the pages would show it in part.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace velumetra::services::images {

// Beyond this a side is more than any screen shows and its pixels more than a flash should hold.
inline constexpr int kMaxImageSide = 8192;

inline bool within_sides(long width, long height) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide;
}

enum class Refusal {
  not_an_image,   // none of the kinds taken in
  svg,            // a drawing, never taken in: it is a document that can hold scripts and links
  damaged,        // one of the kinds, but its library cannot read all of it
  too_large,      // over runtime::kMaxImageFileBytes
  side_too_long,  // a side over kMaxImageSide
};

// Straight-alpha RGBA, rows packed.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct Decoded {
  // As the pages show it: a photograph turned by its EXIF orientation has its sides swapped.
  int width = 0;
  int height = 0;
  // For an animation, its first frame: that is what a flash shows, so that is what is kept.
  std::optional<Pixels> first_frame;
};

using Decoding = std::variant<Decoded, Refusal>;

Decoding decode_png(std::string_view bytes);
Decoding decode_jpeg(std::string_view bytes);
Decoding decode_webp(std::string_view bytes);
// A GIF is always kept as its first frame: the pages would otherwise play it.
Decoding decode_gif(std::string_view bytes);

}  // namespace velumetra::services::images
