#include "services/kept_data/kept_settings.hpp"

#include <utility>

#include "services/common/bounded_read.hpp"
#include "services/common/file_system.hpp"
#include "services/kept_data/moved_aside.hpp"

namespace velumetra::services::kept_data {

namespace {

using runtime::Json;

// Settings are a few hundred bytes; anything this large is not ours.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;
constexpr int kFormat = 1;

std::optional<Json> settings_of(const std::string& text) {
  auto value = Json::parse(text, nullptr, false);
  if (!value.is_object() || value.size() != 2 || value.value("format", Json()) != Json(kFormat)) {
    return std::nullopt;
  }
  auto settings = value.find("settings");
  if (settings == value.end() || !settings->is_object()) return std::nullopt;
  return std::move(*settings);
}

}  // namespace

SettingsFile::SettingsFile(std::filesystem::path folder) : folder_(std::move(folder)) {}

runtime::Result<std::optional<OpenedSettings>> SettingsFile::open() const {
  if (!entry_exists(path())) return std::optional<OpenedSettings>();
  auto text = read_at_most(path(), kMaxFileBytes);
  if (!text) return text.error();
  OpenedSettings opened;
  if (text.value()) opened.settings = settings_of(*text.value());
  if (!opened.settings) {
    auto moved = move_aside(path());
    if (!moved) return moved.error();
    opened.set_aside = moved.value();
  }
  return std::optional<OpenedSettings>(std::move(opened));
}

runtime::Result<void> SettingsFile::write(const Json& settings, bool keep_copy) const {
  if (!settings.is_object()) return runtime::fail("the settings must be an object");
  if (auto made = make_folder_with_parents(folder_, 0700); !made) return made.error();
  if (keep_copy && entry_exists(path())) {
    auto text = read_at_most(path(), kMaxFileBytes);
    if (!text) return text.error();
    if (text.value()) {
      if (auto copied = copy_aside(path(), *text.value()); !copied) return copied.error();
    }
  }
  const Json file{{"format", kFormat}, {"settings", settings}};
  return write_file_atomically(path(), file.dump(-1, ' ', false, Json::error_handler_t::replace),
                               0600);
}

}  // namespace velumetra::services::kept_data
