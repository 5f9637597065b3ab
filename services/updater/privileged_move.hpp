// Puts a new bundle in place when the bundle's parent folder may not be written
// by the user: the desktop's authorisation prompt runs a fixed root command,
// which copies the new bundle so that every file ends owned by root and then
// swaps it in, putting the previous bundle back if that fails.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

// Runs `work` on the user-interface thread and returns once it has run there.
using UiThreadRunner = std::function<void(const std::function<void()>& work)>;

// The authorisation program this build was configured with (tests build with a stand-in).
std::string default_authorisation_program();

struct PrivilegedMoveSettings {
  std::string authorisation_program = default_authorisation_program();
  // Starting the prompt goes through here; when empty it starts on the caller's thread.
  UiThreadRunner run_on_ui_thread;
};

inline constexpr const char* kPrivilegedMoveFailed = "Failed to move the new app into place";

// Replaces the folder `bundle` by a root-owned copy of `new_bundle`. Both paths
// must be absolute. A dismissed prompt or any failure answers
// kPrivilegedMoveFailed with `bundle` as it was. Waits on the calling thread
// for the root command to end, never on the user-interface thread.
runtime::Result<void> privileged_move(const std::filesystem::path& new_bundle,
                                      const std::filesystem::path& bundle,
                                      const PrivilegedMoveSettings& settings);

}  // namespace velumetra::services::updater
