// A native service: a group of commands, and optionally a script injected into
// every page of ours before the page's own scripts run.
#pragma once

#include <string_view>
#include <vector>

#include "runtime/command.hpp"

namespace velumetra::runtime {

class Service {
 public:
  virtual ~Service() = default;
  virtual void register_commands(CommandRegistry& registry) = 0;
  // Sources of scripts to inject at document start in our own top-level pages.
  virtual std::vector<std::string_view> page_scripts() const { return {}; }
};

}  // namespace velumetra::runtime
