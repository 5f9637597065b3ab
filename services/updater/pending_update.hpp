// A release found by the check, kept for the page that asked until it
// downloads and installs it or goes away.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/core/resource_table.hpp"
#include "services/updater/update_check.hpp"

namespace velumetra::services::updater {

class PendingUpdate : public runtime::Resource {
 public:
  PendingUpdate(AvailableUpdate update, std::optional<std::filesystem::path> bundle,
                std::string program_name)
      : update_(std::move(update)),
        bundle_(std::move(bundle)),
        program_name_(std::move(program_name)) {}

  const AvailableUpdate& update() const { return update_; }
  // None when the running program is not in a bundle it may replace.
  const std::optional<std::filesystem::path>& bundle() const { return bundle_; }
  const std::string& program_name() const { return program_name_; }

  // The package bytes of a separate download, whose signature held.
  void keep_package(std::string bytes) {
    std::lock_guard lock(mutex_);
    package_ = std::move(bytes);
  }
  std::optional<std::string> kept_package() const {
    std::lock_guard lock(mutex_);
    return package_;
  }

 private:
  const AvailableUpdate update_;
  const std::optional<std::filesystem::path> bundle_;
  const std::string program_name_;
  mutable std::mutex mutex_;
  std::optional<std::string> package_;
};

}  // namespace velumetra::services::updater
