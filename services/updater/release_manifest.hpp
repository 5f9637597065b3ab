// The release manifest an update endpoint answers: which version is out, and
// where each platform's signed package lies.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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

// A manifest nests three levels (the object, `platforms`, an entry); the limit
// leaves room for a publisher's own keys and stays far below what the JSON
// library's recursion could not take.
inline constexpr std::size_t kManifestDepthLimit = 64;

struct ReleaseManifest {
  runtime::SemanticVersion version;
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  // With `platforms`, the entries of the target keys asked for; without it,
  // `flat` serves all.
  std::map<std::string, PackageSource> platforms;
  std::optional<PackageSource> flat;

  // The package of the first target key present, in the order given.
  runtime::Result<PackageSource> package_for(const std::vector<std::string>& target_keys) const;
};

// The text of an endpoint's answer as JSON. A text nested deeper than
// kManifestDepthLimit is refused before the JSON library sees it.
runtime::Result<runtime::Json> parse_manifest_text(std::string_view text);

// Only the platform entries of `target_keys` are read: another platform's entry,
// however malformed, is none of this build's business.
runtime::Result<ReleaseManifest> read_release_manifest(const runtime::Json& manifest,
                                                       const std::vector<std::string>& target_keys);

}  // namespace velumetra::services::updater
