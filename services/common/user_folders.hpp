// Where the current user's own folders are, read afresh at every call so that the
// answer follows the environment the operation runs in.
#pragma once

#include <filesystem>
#include <optional>

namespace velumetra::services {

// HOME when it is set and not empty, otherwise the user's entry in the system's
// account database; nothing when neither gives a folder.
std::optional<std::filesystem::path> home_folder();

// The user's configuration folder: XDG_CONFIG_HOME when it is an absolute path
// (the desktop's base-directory rule ignores any other value), otherwise
// ".config" in the home folder.
std::optional<std::filesystem::path> config_folder();

// The user's data folder: XDG_DATA_HOME when it is an absolute path, otherwise ".local/share"
// in the home folder.
std::optional<std::filesystem::path> data_folder();

}  // namespace velumetra::services
