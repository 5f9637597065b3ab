// How one platform registers a program to start when the user logs in: a single
// file in a per-user folder, whose existence is the whole state.
#pragma once

#include <filesystem>
#include <string>

#include "runtime/core/error.hpp"

namespace velumetra::services {

class LaunchAtLoginBackend {
 public:
  virtual ~LaunchAtLoginBackend() = default;

  // Where the entry lives for the current user. Looked up at every call, so a
  // change of home folder is followed; fails when the user has no home folder.
  virtual runtime::Result<std::filesystem::path> entry_file() const = 0;

  // Makes the entry file's folder exist; each platform has its own rule for
  // which of the missing levels it may create.
  virtual runtime::Result<void> make_entry_folder(const std::filesystem::path& folder) const = 0;

  // The entry's whole content for a program started without arguments, or why the
  // entry's format cannot name that program so that it starts.
  virtual runtime::Result<std::string> entry_text(const std::filesystem::path& program) const = 0;
};

}  // namespace velumetra::services
