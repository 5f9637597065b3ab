/*
 * Answers a page's request from files embedded in the program. serve tries several spellings of
 * the path against the table, unpacks the first entry found and takes the media type from the
 * spelling that matched. Nothing unpacked is kept, so each request decompresses its file again.
 */
#include "runtime/core/page_files.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace velumetra::runtime {
namespace {

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.size, '\0');
  std::size_t size = out.size();
  // `size` goes in as the room in `out` and comes back as the bytes written; a shorter result is
  // refused too, as its tail would be zeros.
  const auto status = BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) return std::nullopt;
  return out;
}

std::string with_leading_slash(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  return "/" + std::string(path);
}

}  // namespace

const EmbeddedFile* PageFileTable::find(std::string_view path) const {
  for (const auto& file : files_.files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

std::optional<ServedFile> PageFileTable::serve(std::string_view requested) const {
  const auto path = with_leading_slash(requested);
  // "settings" tries /settings, /settings.html, /settings/index.html and then /index.html, so an
  // unknown path gets /index.html if the table has it.
  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html",
                                                 "/index.html"};
  for (const auto& candidate : candidates) {
    const auto* file = find(candidate);
    if (!file) continue;
    auto bytes = decompress(*file);
    // An entry that does not unpack ends the search, rather than letting a later candidate answer
    // in its place.
    if (!bytes) return std::nullopt;
    return ServedFile{candidate, std::move(*bytes), mime_type_for(candidate)};
  }
  return std::nullopt;
}

std::string mime_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"}, {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},   {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},  {".ico", "image/x-icon"},      {".woff2", "font/woff2"},
      {".woff", "font/woff"}, {".txt", "text/plain"},
  };
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace velumetra::runtime
