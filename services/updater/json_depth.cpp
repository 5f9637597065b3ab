/*
 * Scans the text once, counting open brackets outside strings and keeping the highest count; for
 * [{"a":"]"}] that is 2.
 */
#include "services/updater/json_depth.hpp"

#include <algorithm>

namespace velumetra::services::updater {

std::size_t json_nesting_depth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote included, cannot end the string
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        deepest = std::max(deepest, ++depth);
        break;
      case ']':
      case '}':
        // A stray closing bracket must not take the unsigned count below zero, where it would wrap
        // to a huge depth.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

}  // namespace velumetra::services::updater
