/*
 * Checks a decoded RGBA image and reorders it into the byte order a tray host expects, then wraps
 * the result as a D-Bus value.
 */
#include "runtime/tray/icon_pixmap.hpp"

#include <cstddef>
#include <string>

namespace velumetra::runtime {

Result<IconPixmap> to_icon_pixmap(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) {
    return fail("the tray image has no size (" + std::to_string(image.width) + "x" +
                std::to_string(image.height) + ")");
  }
  // Both factors are widened before multiplying, so the product is not computed in int. A 2x3
  // image needs 24 bytes.
  const auto expected =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
  if (image.pixels.size() != expected) {
    return fail("the tray image holds " + std::to_string(image.pixels.size()) + " bytes where a " +
                std::to_string(image.width) + "x" + std::to_string(image.height) + " image needs " +
                std::to_string(expected));
  }
  IconPixmap pixmap{image.width, image.height, {}};
  pixmap.argb.reserve(expected);
  for (std::size_t at = 0; at < expected; at += 4) {
    const auto* rgba = &image.pixels[at];
    // Alpha moves to the front: the bytes 10, 20, 30, 255 become 255, 10, 20, 30.
    pixmap.argb.insert(pixmap.argb.end(), {rgba[3], rgba[0], rgba[1], rgba[2]});
  }
  return pixmap;
}

GVariant* pixmap_array(const std::optional<IconPixmap>& pixmap) {
  GVariantBuilder images;
  g_variant_builder_init(&images, G_VARIANT_TYPE("a(iiay)"));
  if (pixmap) {
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap->argb.data(),
                                                pixmap->argb.size(), sizeof(std::uint8_t));
    // The @ inserts the byte array built above as it is, and the builder takes over its floating
    // reference.
    g_variant_builder_add(&images, "(ii@ay)", pixmap->width, pixmap->height, bytes);
  }
  return g_variant_builder_end(&images);
}

}  // namespace velumetra::runtime
