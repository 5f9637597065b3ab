#include "services/updater/manifest_fetch.hpp"

#include <algorithm>

namespace velumetra::services::updater {
namespace {

// Keeps the status, and the body only of a 2xx answer.
class AnswerSink : public ResponseSink {
 public:
  bool head(const ResponseHead& head) override {
    status_ = head.status;
    return status_ >= 200 && status_ <= 299;
  }
  void chunk(std::string_view data) override { body_.append(data); }

  long status() const { return status_; }
  std::string take_body() { return std::move(body_); }

 private:
  long status_ = 0;
  std::string body_;
};

}  // namespace

FetchManifest fetch_manifest_over_https(HttpClientSettings settings,
                                        std::function<bool()> cancelled) {
  settings.size_limit = std::min(settings.size_limit, kManifestSizeLimit);
  settings.answer_name = "the release manifest";
  return [settings = std::move(settings), cancelled = std::move(cancelled)](
             const std::string& url, const HttpHeaders& headers) -> runtime::Result<HttpAnswer> {
    AnswerSink sink;
    const auto done = http_get(settings, {url, headers, {"https"}}, sink, cancelled);
    if (!done) {
      // Once the status is known the endpoint did answer: what failed was the body.
      if (sink.status() >= 200 && sink.status() <= 299) {
        return HttpAnswer{sink.status(), done.error()};
      }
      return done.error();
    }
    return HttpAnswer{sink.status(), sink.take_body()};
  };
}

}  // namespace velumetra::services::updater
