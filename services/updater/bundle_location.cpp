/*
 * Derives the bundle folder from the path of the running executable, by path arithmetic alone on
 * Apple systems and with a marker check elsewhere. An empty answer means that no bundle was found
 * to update.
 */
#include "services/updater/bundle_location.hpp"

#include "services/common/running_executable.hpp"
#include "services/updater/bundle_marker.hpp"

namespace velumetra::services::updater {

std::optional<std::filesystem::path> folder_bundle_path(const std::filesystem::path& executable,
                                                        std::string_view app_id) {
  const auto folder = executable.parent_path();
  const auto marker = read_bundle_marker(folder);
  // An unreadable marker and one with another id give the same answer.
  if (!marker || marker.value().id != app_id) return std::nullopt;
  return folder;
}

std::filesystem::path app_bundle_path(const std::filesystem::path& executable_folder) {
  if (executable_folder.string().find("Contents/MacOS") == std::string::npos) {
    return executable_folder;
  }
  // For /Applications/App.app/Contents/MacOS two steps up give /Applications/App.app.
  return executable_folder.parent_path().parent_path();
}

std::optional<std::filesystem::path> running_bundle_path([[maybe_unused]] std::string_view app_id) {
  const auto executable = running_executable();
  if (!executable) return std::nullopt;
#if defined(__APPLE__)
  return app_bundle_path(executable.value().parent_path());
#else
  return folder_bundle_path(executable.value(), app_id);
#endif
}

}  // namespace velumetra::services::updater
