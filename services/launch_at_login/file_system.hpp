// The few file-system steps of the service, with failures described in the
// operating system's own words: those words are what the page receives.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/error.hpp"

namespace velumetra::services {

// True when anything at all is at `path`, a dangling symbolic link included.
// A path that cannot be looked at counts as nothing there.
bool entry_exists(const std::filesystem::path& path);

// Creates `folder` (one level) with `mode` reduced by the umask; an existing
// entry of that name is left as it is.
runtime::Result<void> make_folder(const std::filesystem::path& folder, mode_t mode);

// Creates `folder` and its missing parents, each with `mode` reduced by the umask.
runtime::Result<void> make_folder_with_parents(const std::filesystem::path& folder, mode_t mode);

// Creates or truncates `path` (mode 0666 reduced by the umask) and writes `text`.
runtime::Result<void> write_text_file(const std::filesystem::path& path, std::string_view text);

// Removes whatever is at `path` (an empty folder too); nothing there is not a
// failure.
runtime::Result<void> remove_entry(const std::filesystem::path& path);

}  // namespace velumetra::services
