// The content-security policy every page is served with.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velumetra::runtime {

// Scripts only from our own files (the build's script hashes included), no
// inline script, connections and frames nowhere but our own scheme, no plugins.
// Styles may be inline: the pages set them, and they run no code.
std::string content_security_policy(std::span<const std::string_view> script_hashes);

}  // namespace velumetra::runtime
