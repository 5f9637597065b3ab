/*
 * Turns a release manifest's text into checked fields and picks the package for a machine. The
 * text is measured for nesting, then parsed, with the library's exceptions turned into results.
 * Reading takes version, notes and date, then either the `platforms` entries under the wanted keys
 * or a single source at the top level. package_for chooses among the entries kept by that reading,
 * so it can find only keys that were asked for then.
 */
#include "services/updater/release_manifest.hpp"

#include <algorithm>

#include "services/updater/json_depth.hpp"
#include "services/updater/url.hpp"

namespace velumetra::services::updater {
namespace {

using runtime::Json;

runtime::Error missing(std::string_view key, std::string_view where) {
  return runtime::fail("missing field `" + std::string(key) + "` in " + std::string(where));
}

runtime::Error wrong_type(std::string_view key, std::string_view where) {
  return runtime::fail("invalid type for `" + std::string(key) + "` in " + std::string(where) +
                       ": expected a string");
}

// An optional string member: absent or null is none; any other type fails.
runtime::Result<std::optional<std::string>> optional_string(const Json& object,
                                                            std::string_view key,
                                                            std::string_view where) {
  const auto it = object.find(key);
  // Callers test twice: first the result, for a wrong type, then the optional inside it, for an
  // absent value.
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return wrong_type(key, where);
  return std::optional<std::string>(it->get<std::string>());
}

// Parsing serves as a check only; the text comes back exactly as the manifest spelled it.
runtime::Result<std::string> absolute_url(const std::string& text) {
  auto url = parse_absolute_url(text);
  if (!url) return runtime::fail("invalid value for `url`: " + url.error().message);
  return text;
}

runtime::Result<runtime::SemanticVersion> read_version(const Json& manifest) {
  constexpr std::string_view where = "the release manifest";
  // `name` is an older spelling of the same key.
  auto version = optional_string(manifest, "version", where);
  if (!version) return version.error();
  // `name` is consulted only when `version` is absent or null; a `version` of another type has
  // already failed.
  if (!version.value()) {
    version = optional_string(manifest, "name", where);
    if (!version) return version.error();
  }
  if (!version.value()) return missing("version", where);
  std::string_view text = *version.value();
  // Drops every leading "v", so "v1.2.3" is parsed as "1.2.3". For a text of nothing but "v" the
  // search gives npos, and min turns that into the full length, since removing more than the view
  // holds is undefined.
  text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
  auto parsed = runtime::SemanticVersion::parse(text);
  if (!parsed) return runtime::fail("invalid value for `version`: " + parsed.error().message);
  return parsed;
}

runtime::Result<PackageSource> read_platform_entry(const std::string& key, const Json& entry) {
  const std::string where = "platform entry `" + key + "`";
  if (!entry.is_object())
    return runtime::fail("invalid type for " + where + ": expected an object");
  PackageSource source;
  // Each key is paired with the field it fills, and both are required. The URL is checked only
  // after both have been read.
  for (auto [name, field] : {std::pair{"url", &source.url}, {"signature", &source.signature}}) {
    auto value = optional_string(entry, name, where);
    if (!value) return value.error();
    if (!value.value()) return missing(name, where);
    *field = std::move(*value.value());
  }
  auto url = absolute_url(source.url);
  if (!url) return url.error();
  return source;
}

runtime::Result<PackageSource> read_flat_source(const Json& manifest) {
  constexpr std::string_view where = "the release manifest";
  auto url = optional_string(manifest, "url", where);
  if (!url) return url.error();
  // Null counts as not set, just like an absent member.
  if (!url.value()) return runtime::fail("the `url` field was not set on the updater response");
  auto signature = optional_string(manifest, "signature", where);
  if (!signature) return signature.error();
  if (!signature.value()) {
    return runtime::fail("the `signature` field was not set on the updater response");
  }
  // The check works on a reference and hands back a copy, so the original string is still whole
  // when it is moved out below.
  auto checked = absolute_url(*url.value());
  if (!checked) return checked.error();
  return PackageSource{std::move(*url.value()), std::move(*signature.value())};
}

// Why a JSON text was refused, without the library's exception tag.
std::string json_error_text(const Json::exception& error) {
  std::string text = error.what();
  if (!text.empty() && text[0] == '[') {
    if (const auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace

runtime::Result<Json> parse_manifest_text(std::string_view text) {
  // Comes before the parse, so a text nested too deeply is never built into a Json value. A depth
  // equal to the limit is accepted.
  if (json_nesting_depth(text) > kManifestDepthLimit) {
    return runtime::fail("The release manifest nests deeper than " +
                         std::to_string(kManifestDepthLimit) + " levels, the limit");
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& error) {
    return runtime::fail(json_error_text(error));
  }
}

runtime::Result<ReleaseManifest> read_release_manifest(
    const Json& manifest, const std::vector<std::string>& target_keys) {
  // The readers below look members up by key, so anything but an object is turned away first.
  if (!manifest.is_object()) {
    return runtime::fail("invalid type for the release manifest: expected a JSON object");
  }
  ReleaseManifest out;
  auto version = read_version(manifest);
  if (!version) return version.error();
  out.version = std::move(version.value());

  auto notes = optional_string(manifest, "notes", "the release manifest");
  if (!notes) return notes.error();
  out.notes = std::move(notes.value());

  auto pub_date = optional_string(manifest, "pub_date", "the release manifest");
  if (!pub_date) return pub_date.error();
  // An absent or null date leaves the field unset; one that is present but malformed fails the
  // whole manifest.
  if (pub_date.value()) {
    auto parsed = parse_rfc3339(*pub_date.value());
    if (!parsed) return runtime::fail("invalid value for `pub_date`: " + parsed.error().message);
    out.pub_date = std::move(parsed.value());
  }

  const auto platforms = manifest.find("platforms");
  // A null `platforms` counts as absent and leads to the flat form. An empty object does not:
  // reading succeeds with no entries, and package_for then reports that none was found.
  if (platforms != manifest.end() && !platforms->is_null()) {
    if (!platforms->is_object()) {
      return runtime::fail(
          "invalid type for `platforms` in the release manifest: expected an object");
    }
    for (const auto& [key, entry] : platforms->items()) {
      // Entries for other platforms are skipped unread, so a malformed one among them does not
      // fail the update for this machine.
      if (std::find(target_keys.begin(), target_keys.end(), key) == target_keys.end()) continue;
      auto source = read_platform_entry(key, entry);
      if (!source) return source.error();
      out.platforms.emplace(key, std::move(source.value()));
    }
  } else {
    // The top-level `url` and `signature` are looked at only here; beside a `platforms` object
    // they are ignored.
    auto flat = read_flat_source(manifest);
    if (!flat) return flat.error();
    out.flat = std::move(flat.value());
  }
  return out;
}

runtime::Result<PackageSource> ReleaseManifest::package_for(
    const std::vector<std::string>& target_keys) const {
  // A flat source names no platform, so it answers for whatever keys are passed.
  if (flat) return *flat;
  // The order of target_keys is the order of preference: with "a" before "b" and both present, "a"
  // wins, wherever the manifest lists them.
  for (const auto& key : target_keys) {
    if (const auto it = platforms.find(key); it != platforms.end()) return it->second;
  }
  std::string tried;
  for (const auto& key : target_keys) {
    // Keys a and b are joined as "a", "b", with the comma added only once something precedes it.
    tried += (tried.empty() ? "\"" : ", \"") + key + "\"";
  }
  return runtime::fail("None of the fallback platforms `[" + tried +
                       "]` were found in the response `platforms` object");
}

}  // namespace velumetra::services::updater
