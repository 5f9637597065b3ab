// The check's window on the network: one GET of an endpoint over https, its
// answer held to the manifest's own small size limit.
#pragma once

#include <functional>

#include "services/updater/http_client.hpp"
#include "services/updater/update_check.hpp"

namespace velumetra::services::updater {

FetchManifest fetch_manifest_over_https(HttpClientSettings settings,
                                        std::function<bool()> cancelled);

}  // namespace velumetra::services::updater
