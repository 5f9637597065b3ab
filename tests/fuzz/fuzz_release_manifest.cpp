// Release manifests as an update endpoint could answer them: any bytes, read the
// way the update check reads a body. A manifest that is taken must hold what was
// checked: a version and a date that read back the same, absolute package URLs,
// and a package for any target key it lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/json.hpp"
#include "runtime/core/semantic_version.hpp"
#include "services/updater/release_manifest.hpp"
#include "services/updater/rfc3339.hpp"
#include "services/updater/url.hpp"

namespace {

using velumetra::runtime::Json;
using velumetra::services::updater::PackageSource;
using velumetra::services::updater::parse_absolute_url;
using velumetra::services::updater::parse_manifest_text;
using velumetra::services::updater::parse_rfc3339;
using velumetra::services::updater::read_release_manifest;

void check_source(const PackageSource& source) {
  if (!parse_absolute_url(source.url)) std::abort();
}

// Every key the manifest lists, so that each of its entries is read.
std::vector<std::string> listed_keys(const Json& json) {
  std::vector<std::string> keys;
  if (!json.is_object()) return keys;
  const auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object()) return keys;
  for (const auto& [key, entry] : platforms->items()) keys.push_back(key);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed =
      parse_manifest_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) {
    if (parsed.error().message.empty()) std::abort();
    return 0;
  }
  const auto& json = parsed.value();
  const auto read = read_release_manifest(json, listed_keys(json));
  if (!read) {
    if (read.error().message.empty()) std::abort();
    return 0;
  }
  const auto& manifest = read.value();
  const auto version = velumetra::runtime::SemanticVersion::parse(manifest.version.to_string());
  if (!version || !(version.value() == manifest.version)) std::abort();
  if (manifest.pub_date) {
    const auto text = manifest.pub_date->to_string();
    const auto again = parse_rfc3339(text);
    if (!again || again.value().to_string() != text) std::abort();
  }
  if (manifest.flat && !manifest.platforms.empty()) std::abort();
  if (manifest.flat) check_source(*manifest.flat);
  std::vector<std::string> keys;
  for (const auto& [key, source] : manifest.platforms) {
    check_source(source);
    keys.push_back(key);
  }
  // Whatever the manifest lists, looking it up finds it; an unlisted key is a clear refusal.
  for (const auto& key : keys) {
    const auto found = manifest.package_for({key});
    if (!found || found.value().url != manifest.platforms.at(key).url) std::abort();
  }
  const auto unlisted = manifest.package_for({"no-such-target"});
  if (!manifest.flat && manifest.platforms.count("no-such-target") == 0 &&
      (unlisted || unlisted.error().message.empty())) {
    std::abort();
  }
  return 0;
}
