// HTTP GET on libcurl for the updater: certificate and host-name checks on,
// the system's CA store, the usual proxy variables honoured, redirects
// followed (a few at most, never to another scheme than those allowed),
// a transfer that makes no progress abandoned, and cancellable at any moment.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/error.hpp"

namespace velumetra::services::updater {

// No answer body is held beyond this: far above any real release (a few MiB),
// low enough that a hostile server cannot exhaust memory.
inline constexpr std::size_t kAnswerSizeLimit = 256u * 1024 * 1024;

// A release manifest is a few hundred bytes; the package's cap would let a
// hostile host hand the check hundreds of megabytes to hold and parse.
inline constexpr std::size_t kManifestSizeLimit = 1024u * 1024;

struct HttpClientSettings {
  std::string user_agent;
  // Empty in shipped builds: the system's CA store. Test builds name their
  // own CA here, fixed when the program is built.
  std::string ca_file;
  std::chrono::milliseconds stall_limit = std::chrono::seconds(60);
  std::size_t size_limit = kAnswerSizeLimit;
  // How the error text names the answer that went over the limit.
  std::string answer_name = "the answer";
  long max_redirects = 5;
};

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  // Schemes the URL and every redirect may use.
  std::vector<std::string> schemes = {"https"};
};

struct ResponseHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;
};

class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // Once, before any chunk (also for an empty body). False stops the transfer
  // without reading the body, and the request still succeeds.
  virtual bool head(const ResponseHead& head) = 0;
  virtual void chunk(std::string_view data) = 0;
};

// Fails with the transfer's error text, "cancelled" once `cancelled` answers
// true, or a text saying the transfer stalled or the answer was too large.
runtime::Result<void> http_get(const HttpClientSettings& settings, const HttpRequest& request,
                               ResponseSink& sink, const std::function<bool()>& cancelled);

}  // namespace velumetra::services::updater
