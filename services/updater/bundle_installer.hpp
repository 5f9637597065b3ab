// Installs a verified update package in place of the installed bundle, for the
// next launch, once its signature names this release and its program runs
// here. The bundle path holds either the whole previous bundle or the whole new
// one at every moment, and a failure leaves the previous one as it was.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/core/error.hpp"
#include "runtime/core/semantic_version.hpp"
#include "services/updater/minisign.hpp"
#include "services/updater/package_unpacker.hpp"
#include "services/updater/privileged_move.hpp"

namespace velumetra::services::updater {

struct InstallRequest {
  std::filesystem::path bundle;  // the installed bundle folder, absolute
  std::string app_id;            // the id the new bundle's marker must name
  std::string program_name;      // the executable file the new bundle must hold
  // The version the manifest announced; the signature's trusted comment and
  // the new bundle's marker must name exactly this one, since the manifest
  // itself is not signed.
  runtime::SemanticVersion announced_version;
  // The release tool's word for this program ("velumetra") and this build's
  // target ("linux-x86_64-folder"), which the trusted comment must name too.
  std::string release_program;
  std::string release_target;
  // The new program must answer --version with "<product_name> <version>"
  // within the time limit before it takes the installed one's place.
  std::string product_name;
  std::chrono::milliseconds version_time_limit = std::chrono::seconds(10);
  // True when a version is newer than the running one, in the check's order.
  std::function<bool(const runtime::SemanticVersion&)> newer_than_running;
  UnpackLimits limits;
  PrivilegedMoveSettings privileged;
};

runtime::Result<void> install_bundle(const VerifiedPackage& package, const InstallRequest& request);

}  // namespace velumetra::services::updater
