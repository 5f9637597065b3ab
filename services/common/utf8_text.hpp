// Error texts reach the page as JSON, which holds UTF-8 only, while paths,
// archive entry names and publishers' comments are bytes.
#pragma once

#include <string>
#include <string_view>

namespace velumetra::services {

// `bytes` with every sequence that is not UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);

}  // namespace velumetra::services
