// The embedded page files: Brotli-compressed at build time, served by path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velumetra::runtime {

struct EmbeddedFile {
  std::string_view path;  // with a leading slash
  std::span<const std::uint8_t> compressed;
  std::size_t size;  // uncompressed
};

struct EmbeddedPageFiles {
  std::span<const EmbeddedFile> files;
  // 'sha256-…' sources of the control script, the overlay script and the shared module.
  std::span<const std::string_view> script_hashes;
};

struct ServedFile {
  std::string path;  // the table path that answered
  std::string bytes;
  std::string mime_type;
};

class PageFileTable {
 public:
  explicit PageFileTable(EmbeddedPageFiles files) : files_(files) {}

  // Exact path, then path + ".html", path + "/index.html", then "index.html".
  std::optional<ServedFile> serve(std::string_view path) const;
  const EmbeddedFile* find(std::string_view path) const;
  std::span<const std::string_view> script_hashes() const { return files_.script_hashes; }
  std::span<const EmbeddedFile> files() const { return files_.files; }

 private:
  EmbeddedPageFiles files_;
};

std::string mime_type_for(std::string_view path);

}  // namespace velumetra::runtime
