// How deeply a JSON text nests, found without parsing it: the JSON library
// copies, compares and writes documents recursively, so a text nested deep
// enough would overflow the stack of whatever thread touched it.
#pragma once

#include <cstddef>
#include <string_view>

namespace velumetra::services::updater {

// The largest number of arrays and objects open at once, brackets inside
// strings not counted. A scan of the bytes alone, in constant stack space; for a
// text that is not JSON the figure means nothing, and parsing it fails anyway.
std::size_t json_nesting_depth(std::string_view text);

}  // namespace velumetra::services::updater
