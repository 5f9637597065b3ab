// Launch at login: lets the control page register the application to start
// when the user logs in, remove that registration, and ask whether it is there.
// The entry file is the only state; nothing is cached, so an entry added or
// removed by hand shows in the next answer.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/core/error.hpp"
#include "runtime/core/service.hpp"
#include "services/launch_at_login/launch_at_login_backend.hpp"

namespace velumetra::services {

class LaunchAtLoginService : public runtime::Service {
 public:
  // Ready once configure() has run.
  LaunchAtLoginService() = default;
  // Ready at once; `program` is written into the entry as it is.
  LaunchAtLoginService(std::unique_ptr<LaunchAtLoginBackend> backend,
                       std::filesystem::path program);

  // This platform's entry, named after the product, for the running program
  // (canonical). Refuses when the program's own path cannot be found, which
  // must stop the start-up.
  runtime::Result<void> configure(const runtime::ServiceConfig& config) override;
  // The commands keep a pointer to this service: it must outlive the registry.
  // They share one queue, so a quick on-then-off ends as off.
  void register_commands(runtime::CommandRegistry& registry) override;

  // Whether an entry exists; any failure to look counts as no.
  bool is_enabled() const;
  // Writes the entry for the program; enabling twice writes the same file again.
  runtime::Result<void> enable() const;
  // Removes the entry if there is one.
  runtime::Result<void> disable() const;

 private:
  std::unique_ptr<LaunchAtLoginBackend> backend_;
  std::filesystem::path program_;
};

}  // namespace velumetra::services
