// GIF with GdkPixbuf's GIF loader, asked for by name so no other loader sees the bytes: it
// refuses a file whose frames are not all there, and gives the first frame drawn on the whole
// canvas, as a browser shows it before the animation moves on.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "runtime/glib/gobject_ptr.hpp"
#include "services/images/decoded_image.hpp"

namespace velumetra::services::images {
namespace {

using runtime::GErrorOut;
using runtime::GObjectPtr;

struct SizeCheck {
  bool sides_fit = true;
};

// Told the canvas before any frame is decoded: a canvas too large stops the loader there (a
// size of zero is the loader's way to stop), before it holds a frame of that size.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  if (within_sides(width, height)) return;
  static_cast<SizeCheck*>(data)->sides_fit = false;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

Pixels rgba_of(GdkPixbuf* frame) {
  const int width = gdk_pixbuf_get_width(frame);
  const int height = gdk_pixbuf_get_height(frame);
  const int channels = gdk_pixbuf_get_n_channels(frame);
  const int stride = gdk_pixbuf_get_rowstride(frame);
  const guint8* source = gdk_pixbuf_read_pixels(frame);
  Pixels pixels{width, height, std::vector<std::uint8_t>(std::size_t{4} * width * height)};
  auto* out = pixels.rgba.data();
  for (int y = 0; y < height; ++y) {
    const guint8* in = source + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, in += channels, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = channels == 4 ? in[3] : 255;
    }
  }
  return pixels;
}

}  // namespace

Decoding decode_gif(std::string_view bytes) {
  GErrorOut made;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("gif", made.out()));
  if (!loader) return Refusal::damaged;  // no GIF loader installed: nothing can read it here
  SizeCheck size;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &size);
  GErrorOut written, closed;
  const bool whole =
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                              bytes.size(), written.out()) &&
      gdk_pixbuf_loader_close(loader.get(), closed.out());
  // Closed in any case: a loader left open complains when it goes.
  if (written) gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!size.sides_fit) return Refusal::side_too_long;
  GdkPixbuf* frame = whole ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (!frame) return Refusal::damaged;
  auto pixels = rgba_of(frame);
  const int width = pixels.width;
  const int height = pixels.height;
  return Decoded{width, height, std::move(pixels)};
}

}  // namespace velumetra::services::images
