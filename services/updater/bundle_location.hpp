// Where the installed application bundle lies, the folder an update replaces.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace velumetra::services::updater {

// A folder bundle: the executable's own folder, but only when it holds our
// marker. A program installed under /usr or run from a build tree has no
// bundle, so an update can never replace a system folder.
std::optional<std::filesystem::path> folder_bundle_path(const std::filesystem::path& executable,
                                                        std::string_view app_id);

// An application bundle: two levels above the executable's folder when that
// folder lies in "Contents/MacOS"; otherwise the executable's own folder.
std::filesystem::path app_bundle_path(const std::filesystem::path& executable_folder);

// The bundle of the running program, by the rule of this platform.
std::optional<std::filesystem::path> running_bundle_path(std::string_view app_id);

}  // namespace velumetra::services::updater
