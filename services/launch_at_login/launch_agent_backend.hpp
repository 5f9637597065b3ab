// The macOS form of the entry: a per-user launch agent, a property list in
// ~/Library/LaunchAgents that launchd reads at each login.
#pragma once

#include <string>

#include "services/launch_at_login/launch_at_login_backend.hpp"

namespace velumetra::services {

class LaunchAgentBackend : public LaunchAtLoginBackend {
 public:
  // `entry_name` is both the file's base name and the job's label.
  explicit LaunchAgentBackend(std::string entry_name);

  runtime::Result<std::filesystem::path> entry_file() const override;
  // Creates LaunchAgents only; a missing Library folder is the system's to make.
  runtime::Result<void> make_entry_folder(const std::filesystem::path& folder) const override;
  runtime::Result<std::string> entry_text(const std::filesystem::path& program) const override;

 private:
  std::string entry_name_;
};

}  // namespace velumetra::services
