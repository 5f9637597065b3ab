// File-system steps the services share, with failures described in the
// operating system's own words: those words are what the page receives.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/core/error.hpp"

namespace velumetra::services {

// True when anything at all is at `path`, a dangling symbolic link included.
// A path that cannot be looked at counts as nothing there.
bool entry_exists(const std::filesystem::path& path);

// Creates `folder` (one level) with `mode` reduced by the umask; an existing
// entry of that name is left as it is.
runtime::Result<void> make_folder(const std::filesystem::path& folder, mode_t mode);

// Creates `folder` and its missing parents, each with `mode` reduced by the umask.
runtime::Result<void> make_folder_with_parents(const std::filesystem::path& folder, mode_t mode);

// Replaces whatever is at `path` with a file holding `text`, created with
// `mode` reduced by the umask. Written beside it and renamed into place, so an
// interrupted write leaves the old file or the new one, never half of one; a
// symbolic link at `path` is replaced, not written through.
runtime::Result<void> write_file_atomically(const std::filesystem::path& path,
                                            std::string_view text, mode_t mode = 0666);

// Removes whatever is at `path` (an empty folder too); nothing there is not a
// failure.
runtime::Result<void> remove_entry(const std::filesystem::path& path);

}  // namespace velumetra::services
