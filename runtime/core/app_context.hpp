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

struct AppContext {
  Identity identity;
  std::vector<WindowDefinition> windows;
  EmbeddedPageFiles page_files;
  std::optional<RgbaImage> default_window_icon;
};

}  // namespace velumetra::runtime
