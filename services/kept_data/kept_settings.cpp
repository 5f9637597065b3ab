/*
 * Reads, checks and writes one small JSON settings file. Opening takes the file through a size
 * limit, a parse and a check of its outer form; a file that fails one of these is renamed aside
 * and its new name is answered in place of settings. Writing checks the bounded members, makes the
 * folder, copies the old file aside if asked, then replaces it atomically. Bounds are checked on
 * writing only, so opening can answer values that a later write refuses.
 */
#include "services/kept_data/kept_settings.hpp"

#include <cstdint>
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

// Bad text does not throw here: it parses to a discarded value, which is no object. That test must
// come first, because `value()` throws on anything but an object. A third member also makes the
// file unreadable.
std::optional<Json> settings_of(const std::string& text) {
  auto value = Json::parse(text, nullptr, false);
  if (!value.is_object() || value.size() != 2 || value.value("format", Json()) != Json(kFormat)) {
    return std::nullopt;
  }
  auto settings = value.find("settings");
  if (settings == value.end() || !settings->is_object()) return std::nullopt;
  return std::move(*settings);
}

struct WholeBounds {
  const char* name;
  int min;
  int max;
};

constexpr WholeBounds kWholeMembers[] = {{"opacity", 10, 100}, {"imageSize", 5, 90}};
constexpr const char* kOrders[] = {"random", "no-repeat"};

// 55.0 is no whole number here: the pages write whole numbers without a fraction.
bool is_whole_within(const Json& value, const WholeBounds& bounds) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // The casts need `min` to be zero or more: a negative one would turn huge and refuse every
    // number.
    return number >= static_cast<std::uint64_t>(bounds.min) &&
           number <= static_cast<std::uint64_t>(bounds.max);
  }
  if (!value.is_number_integer()) return false;
  const auto number = value.get<std::int64_t>();
  return number >= bounds.min && number <= bounds.max;
}

}  // namespace

runtime::Result<void> bounded_settings(const Json& settings) {
  for (const auto& bounds : kWholeMembers) {
    auto found = settings.find(bounds.name);
    // An absent member passes; a present opacity passes at 100 and fails at 101.
    if (found == settings.end() || is_whole_within(*found, bounds)) continue;
    return runtime::fail(std::string("the setting `") + bounds.name +
                         "` must be a whole number from " + std::to_string(bounds.min) + " to " +
                         std::to_string(bounds.max));
  }
  auto order = settings.find("order");
  if (order == settings.end()) return runtime::success();
  for (const char* known : kOrders) {
    if (*order == known) return runtime::success();
  }
  return runtime::fail("the setting `order` must be \"random\" or \"no-repeat\"");
}

SettingsFile::SettingsFile(std::filesystem::path folder) : folder_(std::move(folder)) {}

runtime::Result<std::optional<OpenedSettings>> SettingsFile::open() const {
  if (!entry_exists(path())) return std::optional<OpenedSettings>();
  auto text = read_at_most(path(), kMaxFileBytes);
  if (!text) return text.error();
  OpenedSettings opened;
  // No text means the file is over the size limit; it goes aside like one that does not parse.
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
  if (auto bounded = bounded_settings(settings); !bounded) return bounded.error();
  if (auto made = make_folder_with_parents(folder_, 0700); !made) return made.error();
  // A failed copy ends the write while the kept file is still untouched.
  if (keep_copy && entry_exists(path())) {
    auto text = read_at_most(path(), kMaxFileBytes);
    if (!text) return text.error();
    if (text.value()) {
      if (auto copied = copy_aside(path(), *text.value()); !copied) return copied.error();
    }
  }
  // Two members exactly, as `settings_of` demands. Invalid UTF-8 is replaced, where the default
  // handler would throw.
  const Json file{{"format", kFormat}, {"settings", settings}};
  return write_file_atomically(path(), file.dump(-1, ' ', false, Json::error_handler_t::replace),
                               0600);
}

}  // namespace velumetra::services::kept_data
