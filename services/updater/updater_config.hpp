// The self-update service's compiled-in settings, checked once at start-up.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // each must be https
  std::string public_key;              // Base64 of a minisign public-key file
};

// Refuses an endpoint that is not https: the manifest names the package and
// its signature, so it must come from the publisher and no one else.
runtime::Result<void> check_updater_config(const UpdaterConfig& config);

}  // namespace velumetra::services::updater
