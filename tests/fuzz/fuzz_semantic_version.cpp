// Version texts come from the release manifest, so any text may arrive. The
// reader is strict: whatever it accepts it writes back as the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/core/semantic_version.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velumetra::runtime::SemanticVersion;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto version = SemanticVersion::parse(text);
  if (!version) {
    if (version.error().message.empty()) std::abort();
    return 0;
  }
  if (version.value().to_string() != text) std::abort();
  return 0;
}
