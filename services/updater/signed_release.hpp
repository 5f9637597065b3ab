// The release a package's signature vouches for. The manifest is not signed:
// whoever controls the update host could announce one release's package as
// another, or a package built for another machine under this one's key. The
// release tool signs "<program> <version> <target>" into the trusted comment,
// which the global signature covers.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/error.hpp"
#include "runtime/core/semantic_version.hpp"

namespace velumetra::services::updater {

struct ReleaseName {
  std::string program;  // the release tool's word for this program, "velumetra"
  runtime::SemanticVersion version;
  std::string target;  // "linux-x86_64-folder"
};

// The trusted comment the release tool writes for `release`.
std::string trusted_comment_of(const ReleaseName& release);

// Fails, saying what differs, unless `trusted_comment` names exactly `expected`.
runtime::Result<void> check_signed_release(std::string_view trusted_comment,
                                           const ReleaseName& expected);

}  // namespace velumetra::services::updater
