// A release found by the check, kept for the page that asked until it
// downloads and installs it or goes away.
#pragma once

#include <filesystem>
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

 private:
  const AvailableUpdate update_;
  const std::optional<std::filesystem::path> bundle_;
  const std::string program_name_;
};

}  // namespace velumetra::services::updater
