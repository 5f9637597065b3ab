// PNG with libpng: every row of every pass and the chunks after them, so a file cut short or
// with a broken critical chunk is refused. libpng reports errors by a long jump: the function
// that sets it holds nothing that needs destroying, and the state it reads back afterwards is
// reached through memory libpng was handed.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "services/images/decoded_image.hpp"
#include "services/images/png_encoding.hpp"

namespace velumetra::services::images {
namespace {

struct ReadState {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  bool animated = false;  // an acTL chunk: an animated PNG, which libpng reads as its first frame
  png_bytep row = nullptr;
};

void read_bytes(png_structp png, png_bytep out, png_size_t wanted) {
  auto& state = *static_cast<ReadState*>(png_get_io_ptr(png));
  if (state.size - state.at < wanted) png_error(png, "cut short");
  std::memcpy(out, state.data + state.at, wanted);
  state.at += wanted;
}

[[noreturn]] void on_error(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// Warnings (a known-bad colour profile, a damaged ancillary chunk) leave the image whole.
void on_warning(png_structp, png_const_charp) {}

int on_unknown_chunk(png_structp png, png_unknown_chunkp chunk) {
  if (std::memcmp(chunk->name, "acTL", 4) == 0) {
    static_cast<ReadState*>(png_get_user_chunk_ptr(png))->animated = true;
  }
  return 1;  // handled: libpng keeps nothing of it
}

struct Checked {
  bool readable = false;
  bool sides_fit = true;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool animated = false;
};

Checked check_png(ReadState& state) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_free(png, state.row);
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_set_read_fn(png, &state, read_bytes);
  // libpng's own limit (a million pixels a side) would refuse a wider file as unreadable; the
  // sides are judged below, with the reason the user is given.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_read_user_chunk_fn(png, &state, on_unknown_chunk);
  png_read_info(png, info);
  Checked checked;
  checked.width = png_get_image_width(png, info);
  checked.height = png_get_image_height(png, info);
  if (!within_sides(checked.width, checked.height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    checked.sides_fit = false;
    return checked;
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // One row is enough to read every pass: the pixels themselves are not kept.
  state.row = static_cast<png_bytep>(png_malloc(png, png_get_rowbytes(png, info)));
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < checked.height; ++y) png_read_row(png, state.row, nullptr);
  }
  png_read_end(png, nullptr);
  png_free(png, state.row);
  state.row = nullptr;
  png_destroy_read_struct(&png, &info, nullptr);
  checked.readable = true;
  checked.animated = state.animated;
  return checked;
}

std::optional<Pixels> read_rgba(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Pixels pixels{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  pixels.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return pixels;
}

}  // namespace

Decoding decode_png(std::string_view bytes) {
  ReadState state;
  state.data = reinterpret_cast<const unsigned char*>(bytes.data());
  state.size = bytes.size();
  const auto checked = check_png(state);
  if (!checked.sides_fit) return Refusal::side_too_long;
  if (!checked.readable) return Refusal::damaged;
  Decoded decoded{static_cast<int>(checked.width), static_cast<int>(checked.height), {}};
  if (checked.animated) {
    decoded.first_frame = read_rgba(bytes);
    if (!decoded.first_frame) return Refusal::damaged;
  }
  return decoded;
}

}  // namespace velumetra::services::images
