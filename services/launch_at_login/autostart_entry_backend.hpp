// The Linux desktops' form of the entry: a desktop entry in the user's XDG
// autostart folder, which the session starts at each login.
#pragma once

#include <string>

#include "services/launch_at_login/launch_at_login_backend.hpp"

namespace velumetra::services {

class AutostartEntryBackend : public LaunchAtLoginBackend {
 public:
  // `entry_name` is both the file's base name and the entry's display name.
  explicit AutostartEntryBackend(std::string entry_name);

  runtime::Result<std::filesystem::path> entry_file() const override;
  // Creates every missing level: on a fresh account even ~/.config may be absent.
  runtime::Result<void> make_entry_folder(const std::filesystem::path& folder) const override;
  runtime::Result<std::string> entry_text(const std::filesystem::path& program) const override;

 private:
  std::string entry_name_;
};

}  // namespace velumetra::services
