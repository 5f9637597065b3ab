#include "runtime/webkit/bridge_script.hpp"

#include <glib.h>
#include <sys/random.h>

#include <nlohmann/json.hpp>

namespace velumetra::generated {
std::string_view bridge_script();
}

namespace velumetra::runtime {

std::string bridge_script_for(std::string_view token) {
  // The script is one function expression; the token goes in as a JSON string
  // argument, so nothing in it can change what the script does.
  std::string_view source = generated::bridge_script();
  while (!source.empty() && (source.back() == ';' || g_ascii_isspace(source.back()))) {
    source.remove_suffix(1);
  }
  return "(" + std::string(source) + ")(" + nlohmann::json(token).dump() + ");";
}

std::string new_bridge_token() {
  unsigned char bytes[16] = {};
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const auto got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string token;
  for (const auto byte : bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    token += kHex[byte >> 4];
    token += kHex[byte & 0xf];
  }
  return token;
}

}  // namespace velumetra::runtime
