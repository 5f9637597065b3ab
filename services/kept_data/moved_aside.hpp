// A kept file that could not be read in full is put aside, never deleted: the user may still
// want what is in it. Its copies are named after it: `messages.json` goes aside as
// `messages.unreadable.json`, then `messages.unreadable.2.json`, …; an earlier copy is never
// replaced.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/core/error.hpp"

namespace velumetra::services::kept_data {

// Renames `path` to the first free copy name; answers the name it took.
runtime::Result<std::string> move_aside(const std::filesystem::path& path);

// Writes `content` (what `path` holds) under the first copy name that is free or already holds
// exactly that, so the same damage read twice is kept once; answers the name.
runtime::Result<std::string> copy_aside(const std::filesystem::path& path,
                                        std::string_view content);

}  // namespace velumetra::services::kept_data
