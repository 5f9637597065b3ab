// Runs a program just unpacked to hear it answer --version: a signed bundle
// may still hold a program this machine cannot run (built for another
// processor, or against libraries the system lacks), and putting such a bundle
// in place would leave nothing able to update it back.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

// What `program --version` wrote to its standard output, its final line ending
// dropped. Run directly (an argument vector, no shell, no search of PATH), with
// standard input and error on /dev/null and only the three standard
// descriptors; it and anything it started are killed once `time_limit` has
// passed. Fails with why it did not run (the system's text, "Exec format
// error" for another processor's program), or how it ended when not with 0.
runtime::Result<std::string> version_answer(const std::filesystem::path& program,
                                            std::chrono::milliseconds time_limit);

}  // namespace velumetra::services::updater
