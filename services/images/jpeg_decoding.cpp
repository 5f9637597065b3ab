// JPEG with libjpeg: the whole file, to its end marker. libjpeg goes on past a file cut short
// or broken entropy data with only a warning (and grey where the picture was), so those
// warnings count as damage here. Errors come by a long jump: the function that sets it holds
// nothing that needs destroying.
#include <libexif/exif-data.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// libjpeg's headers need stdio's declarations first, and its messages its configuration.
#include <jpeglib.h>
// clang-format off
#include <jerror.h>
// clang-format on

#include "runtime/core/unique_handle.hpp"
#include "services/images/decoded_image.hpp"

namespace velumetra::services::images {
namespace {

struct Errors {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  bool damaged = false;
};

[[noreturn]] void on_error(j_common_ptr decoder) {
  std::longjmp(reinterpret_cast<Errors*>(decoder->err)->jump, 1);
}

// Only the warnings that mean missing or unreadable picture data: extra bytes between markers,
// an unknown marker or an odd colour transform leave the picture whole.
bool means_damage(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:    // the file ends before the picture does
    case JWRN_HIT_MARKER:  // a scan ends before its data does
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:  // data lost between restart markers
    case JWRN_BOGUS_PROGRESSION:
      return true;
    default:
      return false;
  }
}

void on_message(j_common_ptr decoder, int level) {
  if (level >= 0) return;  // a trace, not a warning
  auto* errors = reinterpret_cast<Errors*>(decoder->err);
  if (means_damage(errors->manager.msg_code)) errors->damaged = true;
}

void stay_quiet(j_common_ptr) {}

// EXIF's orientation tag (1 to 8); 1 (as stored) when there is none or it cannot be read.
int exif_orientation(const jpeg_marker_struct* markers) {
  for (const auto* marker = markers; marker; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 6 ||
        std::memcmp(marker->data, "Exif\0\0", 6) != 0) {
      continue;
    }
    runtime::UniqueHandle<ExifData, exif_data_unref> exif(
        exif_data_new_from_data(marker->data, marker->data_length));
    if (!exif) return 1;
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data) {
      return 1;
    }
    const int orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
  }
  return 1;
}

struct Checked {
  bool readable = false;
  bool sides_fit = true;
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  int orientation = 1;
};

Checked check_jpeg(const unsigned char* data, unsigned long size) {
  jpeg_decompress_struct decoder;
  Errors errors;
  decoder.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = on_error;
  errors.manager.emit_message = on_message;
  errors.manager.output_message = stay_quiet;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&decoder);
    return {};
  }
  jpeg_create_decompress(&decoder);
  jpeg_mem_src(&decoder, data, size);
  jpeg_save_markers(&decoder, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(&decoder, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&decoder);
    return {};
  }
  Checked checked;
  checked.width = decoder.image_width;
  checked.height = decoder.image_height;
  if (!within_sides(checked.width, checked.height)) {
    jpeg_destroy_decompress(&decoder);
    checked.sides_fit = false;
    return checked;
  }
  checked.orientation = exif_orientation(decoder.marker_list);
  // Read to check, not to show: at an eighth of the size every byte of the file is still
  // decoded, for a sixty-fourth of the pixels.
  decoder.scale_num = 1;
  decoder.scale_denom = 8;
  decoder.dct_method = JDCT_IFAST;
  decoder.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&decoder);
  JSAMPARRAY row = (*decoder.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
      decoder.output_width * static_cast<JDIMENSION>(decoder.output_components), 1);
  while (decoder.output_scanline < decoder.output_height) jpeg_read_scanlines(&decoder, row, 1);
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  checked.readable = !errors.damaged;
  return checked;
}

}  // namespace

Decoding decode_jpeg(std::string_view bytes) {
  const auto checked = check_jpeg(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<unsigned long>(bytes.size()));
  if (!checked.sides_fit) return Refusal::side_too_long;
  if (!checked.readable) return Refusal::damaged;
  // Orientations 5 to 8 turn the picture a quarter: the pages show it on its other side.
  const bool turned = checked.orientation >= 5;
  const auto width = static_cast<int>(turned ? checked.height : checked.width);
  const auto height = static_cast<int>(turned ? checked.width : checked.height);
  return Decoded{width, height, {}};
}

}  // namespace velumetra::services::images
