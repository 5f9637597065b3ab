// Fetches an update package into memory, telling the page how it goes.
#pragma once

#include <functional>
#include <string>

#include "runtime/core/error.hpp"
#include "runtime/core/json.hpp"
#include "services/updater/http_client.hpp"

namespace velumetra::services::updater {

// Receives {"event": "Started", "data": {"contentLength": n|null}} with the
// first chunk, {"event": "Progress", "data": {"chunkLength": n}} for every
// chunk, and {"event": "Finished"} once the whole body is in.
using DownloadListener = std::function<void(runtime::Json event)>;

// http and https only, also through redirects: the package's integrity rests
// on its signature, not on the transport, but no other scheme has any business here.
runtime::Result<std::string> download_package(const HttpClientSettings& settings,
                                              const std::string& url,
                                              const DownloadListener& listener,
                                              const std::function<bool()>& cancelled);

}  // namespace velumetra::services::updater
