// Puts a new bundle folder in the place of the installed one, within one parent
// folder, so that the bundle path never holds a mix of the two.
#pragma once

#include <filesystem>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

// A failed step's error carries its errno, so the caller can tell a refused
// permission from other failures.

// Exchanges `incoming` and `installed` (siblings) in one step. Where the file
// system cannot exchange, falls back to replace_by_two_renames. Answers where
// the previous bundle now lies, for the caller to remove.
runtime::Result<std::filesystem::path> swap_folders(const std::filesystem::path& incoming,
                                                    const std::filesystem::path& installed);

// Moves `installed` into a new backup folder beside it, then `incoming` to its
// place; when the second move fails the previous bundle is moved back. The path
// is empty for a moment, never mixed. Answers the backup folder.
runtime::Result<std::filesystem::path> replace_by_two_renames(
    const std::filesystem::path& incoming, const std::filesystem::path& installed);

}  // namespace velumetra::services::updater
