/*
 * Takes a file's bytes through a size limit, content sniffing and one decoder, then keeps either
 * those bytes or a PNG of the first frame. The first step that objects ends the chain with a
 * Refusal. The tables beside it turn kinds and refusals into the page's words and the user's
 * sentences, and nothing is kept between calls.
 */
#include "services/images/image_check.hpp"

#include <gio/gio.h>

#include <algorithm>

#include "runtime/core/image_files.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "services/images/png_encoding.hpp"

namespace velumetra::services::images {
namespace {

enum class FileKind { png, jpeg, webp, gif, svg, other };

// The desktop's own content sniffing (shared-mime-info, which GdkPixbuf depends on) names the
// kind from the first bytes. It only chooses which one decoder may read them: that decoder
// still has to read the whole file.
FileKind kind_of(std::string_view file) {
  // A shorter file is sniffed whole. The guess below gets no file name, so an extension cannot
  // sway it.
  const auto head = file.substr(0, std::min<std::size_t>(file.size(), 4096));
  runtime::GCharPtr type(g_content_type_guess(nullptr, reinterpret_cast<const guchar*>(head.data()),
                                              head.size(), nullptr));
  const auto is = [&type](const char* kind) { return g_content_type_equals(type.get(), kind); };
  if (is("image/png")) return FileKind::png;
  if (is("image/jpeg")) return FileKind::jpeg;
  if (is("image/webp")) return FileKind::webp;
  if (is("image/gif")) return FileKind::gif;
  // Unlike the equality tests above, this also accepts types derived from SVG.
  if (g_content_type_is_a(type.get(), "image/svg+xml")) return FileKind::svg;
  return FileKind::other;
}

Decoding decode(FileKind kind, std::string_view file) {
  switch (kind) {
    case FileKind::png:
      return decode_png(file);
    case FileKind::jpeg:
      return decode_jpeg(file);
    case FileKind::webp:
      return decode_webp(file);
    case FileKind::gif:
      return decode_gif(file);
    case FileKind::svg:
      return Refusal::svg;
    case FileKind::other:
      break;
  }
  return Refusal::not_an_image;
}

// Called only once decoding has succeeded, so svg and other never arrive here. A GIF maps to png
// because its first frame is what is kept.
KeptKind kept_kind_of(FileKind kind) {
  if (kind == FileKind::jpeg) return KeptKind::jpeg;
  if (kind == FileKind::webp) return KeptKind::webp;
  return KeptKind::png;
}

}  // namespace

const char* kind_name(KeptKind kind) {
  switch (kind) {
    case KeptKind::png:
      return "png";
    case KeptKind::jpeg:
      return "jpeg";
    case KeptKind::webp:
      return "webp";
  }
  // Reached only for a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new kind is left out.
  return "png";
}

const char* refusal_name(Refusal refusal) {
  switch (refusal) {
    case Refusal::not_an_image:
      return "not-an-image";
    case Refusal::svg:
      return "svg";
    case Refusal::damaged:
      return "damaged";
    case Refusal::too_large:
      return "too-large";
    case Refusal::side_too_long:
      return "side-too-long";
  }
  return "not-an-image";
}

// A no-break space before the colon, and a narrow one in 8 192, as French typography wants.
const char* refusal_message(Refusal refusal) {
  switch (refusal) {
    case Refusal::not_an_image:
      return "Image refusée\u00a0: ce fichier n'est pas une image PNG, JPEG, WebP ou GIF.";
    case Refusal::svg:
      return "Image refusée\u00a0: les dessins SVG ne sont pas acceptés, seulement les images "
             "PNG, JPEG, WebP ou GIF.";
    case Refusal::damaged:
      return "Image refusée\u00a0: ce fichier est endommagé ou incomplet.";
    // The figures here and in the next sentence are plain text, not derived from
    // kMaxImageFileBytes and kMaxImageSide: a change to either limit must be repeated here.
    case Refusal::too_large:
      return "Image refusée\u00a0: le fichier dépasse 20\u00a0Mio.";
    case Refusal::side_too_long:
      return "Image refusée\u00a0: elle dépasse 8\u202f192\u00a0pixels de côté.";
  }
  return "Image refusée.";
}

std::variant<KeptImage, Refusal> check_image(std::string file) {
  // Comes first so that an oversized file is neither sniffed nor decoded. A file of exactly the
  // limit passes.
  if (file.size() > runtime::kMaxImageFileBytes) return Refusal::too_large;
  const auto kind = kind_of(file);
  auto decoding = decode(kind, file);
  if (const auto* refusal = std::get_if<Refusal>(&decoding)) return *refusal;
  auto& decoded = std::get<Decoded>(decoding);
  KeptImage kept{kept_kind_of(kind), {}, decoded.width, decoded.height};
  // An animated WebP enters as KeptKind::webp and leaves as png, its original bytes dropped. A
  // still JPEG has no first frame here and keeps its own bytes.
  if (decoded.first_frame) {
    auto frame = encode_png(*decoded.first_frame);
    // A frame that cannot be encoded has no refusal of its own and is reported as damaged.
    if (!frame) return Refusal::damaged;
    kept.kind = KeptKind::png;
    kept.bytes = std::move(*frame);
  } else {
    // Moved only now, because sniffing and decoding read `file` through views; `decoded` owns its
    // data and does not depend on it.
    kept.bytes = std::move(file);
  }
  return kept;
}

}  // namespace velumetra::services::images
