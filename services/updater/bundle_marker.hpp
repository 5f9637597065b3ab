// The marker file that makes a folder an installed bundle of this program: it
// names the application id and the version the release tool packed.
#pragma once

#include <filesystem>
#include <string>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

// Lies in the bundle folder, beside the program file. JSON:
//   {"id": "com.quarnsby.velumetra", "version": "1.1.0"}
inline constexpr const char* kBundleMarkerFileName = "bundle.json";

struct BundleMarker {
  std::string id;
  std::string version;
};

// Reads the marker in `bundle_folder`. A missing marker, a marker that is not a
// regular file (a link included) or one without both strings fails.
runtime::Result<BundleMarker> read_bundle_marker(const std::filesystem::path& bundle_folder);

}  // namespace velumetra::services::updater
