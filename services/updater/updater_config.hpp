// The self-update service's compiled-in settings, checked once at start-up.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

// As the program is built with them: where releases are announced and the key their
// signatures must verify with (the Base64 text of a public-key file).
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;
  // Test programs only: the CA their loopback server's certificate comes from,
  // trusted instead of the system's store. Empty in the shipped program.
  std::string test_ca_file;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // each must be https
  std::string public_key;              // Base64 of a minisign public-key file
};

// Refuses an endpoint that is not https: the manifest names the package and
// its signature, so it must come from the publisher and no one else.
runtime::Result<void> check_updater_config(const UpdaterConfig& config);

}  // namespace velumetra::services::updater
