// Key and signature texts as they come from the configuration and the update
// server. The readers take any bytes; whatever the signature reader accepts is
// then checked against a fixed key, which must refuse it (nobody here holds the
// secret key) without reading past anything.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "services/updater/minisign.hpp"

namespace {

struct GFreeRelease {
  void operator()(void* memory) const { g_free(memory); }
};

std::string base64(std::string_view bytes) {
  std::unique_ptr<gchar, GFreeRelease> encoded(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return encoded.get();
}

// A public key made by the signing tool; its secret half was thrown away.
constexpr std::string_view kPublicKeyFile =
    "untrusted comment: minisign public key F2277DE64F2F0163\n"
    "RWRjAS9P5n0n8uA323IIFkmqyh0RbyyiYpVh0CZwsGWPvjmt7qEpkqXd\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velumetra::services::updater;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_public_key(text);
  (void)decode_public_key(text);
  if (auto signature = parse_signature(text); signature) {
    if (verify_package("package", base64(kPublicKeyFile), base64(text))) std::abort();
  }
  return 0;
}
