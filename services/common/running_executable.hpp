// The running program's own file, as the login entry must name it.
#pragma once

#include <filesystem>

#include "runtime/core/error.hpp"

namespace velumetra::services {

// The executable's absolute path with symbolic links and relative parts resolved.
runtime::Result<std::filesystem::path> running_executable();

}  // namespace velumetra::services
