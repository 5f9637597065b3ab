/*
 * Joins the policy into one string, with script-src growing by one source per hash.
 */
#include "runtime/core/content_security_policy.hpp"

namespace velumetra::runtime {

std::string content_security_policy(std::span<const std::string_view> script_hashes) {
  std::string scripts = "script-src 'self'";
  for (const auto hash : script_hashes) {
    scripts += ' ';
    scripts += hash;  // already a quoted source: 'sha256-…'
  }
  // Any kind of fetch without its own directive here falls back to default-src and is refused.
  return "default-src 'none'; " + scripts +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; "
         "connect-src 'self'; media-src 'none'; object-src 'none'; frame-src 'self'; "
         "worker-src 'none'; base-uri 'none'; form-action 'none'";
}

}  // namespace velumetra::runtime
