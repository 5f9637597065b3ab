// Reads a file without ever holding more of it than a limit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "runtime/core/error.hpp"

namespace velumetra::services {

// The content of the regular file at `path`, or nothing when it holds more than
// `limit` bytes (only limit + 1 of them are read to tell). Anything but a
// regular file (a FIFO, a device) is refused without waiting on it.
runtime::Result<std::optional<std::string>> read_at_most(const std::filesystem::path& path,
                                                         std::size_t limit);

}  // namespace velumetra::services
