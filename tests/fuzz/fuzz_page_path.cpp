// The path part of any address a web view asks our scheme for. Whatever the path,
// the answer is one of the table's own files, found by the fallback order, with
// its exact bytes, or nothing.
#include <brotli/encode.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/page_files.hpp"

namespace {

using velumetra::runtime::EmbeddedFile;
using velumetra::runtime::EmbeddedPageFiles;
using velumetra::runtime::PageFileTable;

struct Source {
  std::string_view path;
  std::string_view text;
};

// Shaped like the real table: a root page, a second page, a folder page, assets.
constexpr std::array<Source, 5> kSources = {{
    {"/index.html", "<!doctype html><title>Velumetra</title>"},
    {"/overlay.html", "<!doctype html><title>overlay</title>"},
    {"/help/index.html", "<p>aide</p>"},
    {"/assets/event-abc.js", "export const a = 1;"},
    {"/assets/main.css", "body{margin:0}"},
}};

struct Table {
  std::vector<std::vector<std::uint8_t>> compressed;
  std::vector<EmbeddedFile> files;
  PageFileTable table{EmbeddedPageFiles{}};

  Table() {
    for (const auto& source : kSources) {
      std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(source.text.size()) + 16);
      std::size_t size = out.size();
      if (!BrotliEncoderCompress(
              BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, source.text.size(),
              reinterpret_cast<const std::uint8_t*>(source.text.data()), &size, out.data())) {
        std::abort();
      }
      out.resize(size);
      compressed.push_back(std::move(out));
    }
    for (std::size_t i = 0; i < kSources.size(); ++i) {
      files.push_back({kSources[i].path, compressed[i], kSources[i].text.size()});
    }
    table = PageFileTable(EmbeddedPageFiles{files, {}});
  }
};

const Source* source_named(std::string_view path) {
  for (const auto& source : kSources) {
    if (source.path == path) return &source;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Table fixture;
  const std::string_view requested(reinterpret_cast<const char*>(data), size);
  const auto served = fixture.table.serve(requested);
  // The table has an index page, so every path gets an answer.
  if (!served) std::abort();

  const std::string path =
      requested.starts_with('/') ? std::string(requested) : "/" + std::string(requested);
  const std::array<std::string, 4> fallbacks = {path, path + ".html", path + "/index.html",
                                                "/index.html"};
  std::string expected;
  for (const auto& candidate : fallbacks) {
    if (source_named(candidate)) {
      expected = candidate;
      break;
    }
  }
  const auto* source = source_named(served->path);
  if (served->path != expected || !source || served->bytes != source->text ||
      served->mime_type != velumetra::runtime::mime_type_for(served->path)) {
    std::abort();
  }
  return 0;
}
