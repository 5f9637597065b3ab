/*
 * Makes the token from 16 random bytes of the kernel, written as 32 hex digits.
 */
#include "runtime/core/bridge_token.hpp"

#include <sys/random.h>

namespace velumetra::runtime {

std::string new_bridge_token() {
  unsigned char bytes[16] = {};
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const auto got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    // A call may be interrupted or return fewer bytes, so the loop asks for the rest.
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
