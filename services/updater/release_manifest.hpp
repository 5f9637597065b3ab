// The release manifest an update endpoint answers: which version is out, and
// where each platform's signed package lies.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/json.hpp"
#include "runtime/core/semantic_version.hpp"
#include "services/updater/rfc3339.hpp"

namespace velumetra::services::updater {

struct PackageSource {
  std::string url;        // absolute
  std::string signature;  // Base64 of the minisign signature file
};

struct ReleaseManifest {
  runtime::SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  // With `platforms`, one entry per target key; without it, `flat` serves all.
  std::map<std::string, PackageSource> platforms;
  std::optional<PackageSource> flat;
  runtime::Json raw;  // the manifest exactly as received

  // The package of the first target key present, in the order given.
  runtime::Result<PackageSource> package_for(const std::vector<std::string>& target_keys) const;
};

runtime::Result<ReleaseManifest> read_release_manifest(const runtime::Json& manifest);

}  // namespace velumetra::services::updater
