/*
 * Turns each endpoint template into a URL, fetches it, and takes the first manifest that can be
 * read. Some failures move on to the next endpoint while others end the whole check, so the choice
 * between `continue` and `return` in the loop is part of the behaviour. Only after the loop is the
 * manifest's package looked up and its version compared with the running one.
 */
#include "services/updater/update_check.hpp"

#include <algorithm>
#include <cctype>

#include "services/updater/url.hpp"

namespace velumetra::services::updater {
namespace {

// The search resumes behind the inserted text, so a value that contains `from` is not expanded
// again and the loop ends.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A version may carry "+" (build metadata), which a query would read as a space.
std::string encode_version(const std::string& version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : version) {
    // "1.2.0+5" becomes "1.2.0%2B5": '+' is 0x2B, whose high and low halves index kHex.
    if (c < 0x20 || c >= 0x7f || c == '+') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool has_header(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [name](const auto& header) {
    // Header names are compared without regard to case. The four-iterator std::equal also requires
    // equal lengths, so "Accept-Language" does not count as "Accept".
    return std::equal(header.first.begin(), header.first.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  });
}

}  // namespace

std::string fill_endpoint(std::string endpoint, const runtime::SemanticVersion& current,
                          const UpdateTarget& target) {
  const std::pair<const char*, std::string> values[] = {
      {"current_version", encode_version(current.to_string())},
      {"target", target.os},
      {"arch", target.arch},
      {"bundle_type", target.bundle_type},
  };
  // Braces are percent-encoded where they stand in a URL's path.
  for (const auto& [name, value] : values) {
    replace_all(endpoint, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  for (const auto& [name, value] : values) {
    replace_all(endpoint, "{{" + std::string(name) + "}}", value);
  }
  return endpoint;
}

runtime::Result<std::optional<AvailableUpdate>> check_for_update(const CheckRequest& request,
                                                                 const FetchManifest& fetch) {
  if (request.endpoints.empty()) return runtime::fail("Updater does not have any endpoints set.");
  auto headers = request.headers;
  if (!has_header(headers, "Accept")) headers.emplace_back("Accept", "application/json");

  std::optional<std::string> last_error;
  std::optional<ReleaseManifest> manifest;
  for (const auto& endpoint : request.endpoints) {
    const auto url =
        parse_absolute_url(fill_endpoint(endpoint, request.current_version, request.target));
    // A malformed endpoint ends the check at once, even when further endpoints are configured; a
    // failed fetch below only moves on.
    if (!url) return url.error();
    auto answer = fetch(url.value().text, headers);
    if (!answer) {
      last_error = answer.error().message;
      continue;
    }
    const auto status = answer.value().status;
    // Leaves last_error as it was: an earlier endpoint's failure is still the one reported, and
    // with none the general message after the loop is.
    if (status < 200 || status > 299) continue;
    // 204 is a full answer, "no update", so the remaining endpoints are not asked.
    if (status == 204) return std::optional<AvailableUpdate>();
    const auto& body = answer.value().body;
    // An unreadable body or text that is not JSON stops the check, whereas JSON that is no valid
    // manifest lets the next endpoint try.
    if (!body) return body.error();
    auto json = parse_manifest_text(body.value());
    if (!json) return json.error();
    auto read = read_release_manifest(json.value(), request.target.keys());
    if (!read) {
      last_error = read.error().message;
      continue;
    }
    // Without this, an earlier endpoint's error would fail the check below although a manifest was
    // found.
    last_error.reset();
    manifest = std::move(read.value());
    break;
  }
  if (last_error) return runtime::fail(*last_error);
  if (!manifest) return runtime::fail("Could not fetch a valid release JSON from the remote");

  // Looked up even when not newer: a manifest without our platform is an error either way.
  auto package = manifest->package_for(request.target.keys());
  if (!package) return package.error();
  // Strictly newer: an equal or older version gives none.
  if (!(manifest->version > request.current_version)) return std::optional<AvailableUpdate>();
  return std::optional<AvailableUpdate>(
      AvailableUpdate{std::move(*manifest), std::move(package.value())});
}

}  // namespace velumetra::services::updater
