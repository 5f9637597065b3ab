// The login entry this platform's session actually reads.
#pragma once

#include <memory>
#include <string>

#include "services/launch_at_login/launch_at_login_backend.hpp"

namespace velumetra::services {

std::unique_ptr<LaunchAtLoginBackend> make_platform_backend(std::string entry_name);

}  // namespace velumetra::services
