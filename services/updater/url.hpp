// Absolute URLs, read by the same parser that the HTTP client will use.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

struct Url {
  std::string text;    // as the parser writes it back
  std::string scheme;  // lower case
};

// Fails with the parser's reason when `text` is not an absolute URL.
runtime::Result<Url> parse_absolute_url(std::string_view text);

}  // namespace velumetra::services::updater
