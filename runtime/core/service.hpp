// A native service: a group of commands, and optionally a script injected into
// every page of ours before the page's own scripts run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/app_context.hpp"
#include "runtime/core/command.hpp"

namespace velumetra::runtime {

// What a service may read of the application configuration while it is being
// registered. Only valid during configure(): keep copies of what is needed.
struct ServiceConfig {
  const Identity& identity;
  // Variables the platform set in the environment for its own libraries (their names): a
  // program a service starts on the user's behalf must not inherit them.
  const std::vector<std::string>& platform_environment;
};

class Service {
 public:
  virtual ~Service() = default;
  // Called once, before any command is registered or any window exists. An
  // error refuses the configuration: start-up ends with the error's text.
  virtual Result<void> configure(const ServiceConfig& /*config*/) { return success(); }
  // The commands may keep a pointer to the service: it outlives every call.
  virtual void register_commands(CommandRegistry& registry) = 0;
  // Sources of scripts to inject at document start in our own top-level pages.
  virtual std::vector<std::string_view> page_scripts() const { return {}; }
};

}  // namespace velumetra::runtime
