// The generated application context: everything the shell is built from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/core/icon.hpp"
#include "runtime/core/page_files.hpp"
#include "runtime/core/semantic_version.hpp"
#include "runtime/core/window_definition.hpp"

namespace velumetra::runtime {

struct Identity {
  std::string product_name;
  SemanticVersion version;
  std::string identifier;  // reverse-domain; names the per-user data folder
  std::string description;
  std::string short_name;
  std::string authors;
};

// The self-update service's settings: where releases are announced and the
// key their signatures must verify with (the Base64 text of a public-key file).
struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;
  // Test programs only: the CA their loopback server's certificate comes from,
  // trusted instead of the system's store. Empty in the shipped program.
  std::string test_ca_file;
};

// Settings of the services, handed to each when it is registered.
struct ServiceSettings {
  UpdaterSettings updater;
};

struct AppContext {
  Identity identity;
  std::vector<WindowDefinition> windows;
  EmbeddedPageFiles page_files;
  std::optional<RgbaImage> default_window_icon;
  ServiceSettings services;
};

}  // namespace velumetra::runtime
