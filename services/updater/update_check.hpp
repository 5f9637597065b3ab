// Asks the update endpoints, in order, whether a newer release is out for
// this build. The network is reached through `fetch`, so the rules can be
// exercised without one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/semantic_version.hpp"
#include "services/updater/release_manifest.hpp"
#include "services/updater/update_target.hpp"

namespace velumetra::services::updater {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// What an endpoint answered. `body` is only read for a 2xx status.
struct HttpAnswer {
  long status = 0;
  runtime::Result<std::string> body = std::string();
};

// Fails only when no answer came at all (no connection, TLS failure, ...).
using FetchManifest =
    std::function<runtime::Result<HttpAnswer>(const std::string& url, const HttpHeaders& headers)>;

struct CheckRequest {
  std::vector<std::string> endpoints;
  runtime::SemanticVersion current_version;
  UpdateTarget target;
  HttpHeaders headers;  // configured headers; Accept is added when they hold none
};

struct AvailableUpdate {
  ReleaseManifest manifest;
  PackageSource package;
};

// None when the newest release is not newer than the running version.
runtime::Result<std::optional<AvailableUpdate>> check_for_update(const CheckRequest& request,
                                                                 const FetchManifest& fetch);

// The endpoint with its template variables filled in ({{current_version}},
// {{target}}, {{arch}}, {{bundle_type}}, plain or percent-encoded).
std::string fill_endpoint(std::string endpoint, const runtime::SemanticVersion& current,
                          const UpdateTarget& target);

}  // namespace velumetra::services::updater
