// The settings kept between runs: one file in the program's data folder,
//
//   settings.json   {"format": 1, "settings": {…}}
//
// written whole and atomically at each change. What the members mean is the page's business;
// this side keeps an object and gives it back. Three members are held to their bounds here too,
// so that no sender can keep what the pages would refuse (ui/shared/flash_looks.js):
//
//   order       "random" | "no-repeat"
//   opacity     a whole number from 10 to 100 (%)
//   imageSize   a whole number from 5 to 90 (% of the screen's height)
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "runtime/core/error.hpp"
#include "runtime/core/json.hpp"

namespace velumetra::services::kept_data {

struct OpenedSettings {
  // Nothing when the file could not be read (it was moved aside, named in `set_aside`).
  std::optional<runtime::Json> settings;
  std::string set_aside;
};

// Fails, saying which and why, when a bounded member of `settings` (an object) is out of bounds.
runtime::Result<void> bounded_settings(const runtime::Json& settings);

class SettingsFile {
 public:
  explicit SettingsFile(std::filesystem::path folder);
  // Nothing when no settings are kept.
  runtime::Result<std::optional<OpenedSettings>> open() const;
  // Replaces the kept settings with `settings` (an object; a bounded member outside its bounds
  // fails the write, which then changes nothing). `keep_copy`: the page could not read all of
  // what is kept, so a copy of it is put aside first.
  runtime::Result<void> write(const runtime::Json& settings, bool keep_copy) const;

  static constexpr const char* kFileName = "settings.json";

 private:
  std::filesystem::path path() const { return folder_ / kFileName; }
  std::filesystem::path folder_;
};

}  // namespace velumetra::services::kept_data
