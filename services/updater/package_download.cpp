/*
 * Downloads a package into a string while reporting progress as JSON events. download_package
 * hands a PackageSink to http_get, which feeds it the response head and then the body chunks; the
 * sink keeps both and calls the listener. The status is judged once the request has completed, so
 * a failed download ends without a "Finished" event.
 */
#include "services/updater/package_download.hpp"

#include "services/updater/http_status.hpp"

namespace velumetra::services::updater {
namespace {

class PackageSink : public ResponseSink {
 public:
  explicit PackageSink(const DownloadListener& listener) : listener_(listener) {}

  bool head(const ResponseHead& head) override {
    head_ = head;
    return head.status >= 200 && head.status <= 299;
  }

  void chunk(std::string_view data) override {
    // Waits for data rather than the head, so an empty body produces "Finished" without a
    // "Started" before it.
    if (!started_) {
      started_ = true;
      runtime::Json length = nullptr;
      if (head_.content_length) length = *head_.content_length;
      listener_({{"event", "Started"}, {"data", {{"contentLength", length}}}});
    }
    body_.append(data);
    listener_({{"event", "Progress"}, {"data", {{"chunkLength", data.size()}}}});
  }

  long status() const { return head_.status; }
  std::string take_body() { return std::move(body_); }

 private:
  const DownloadListener& listener_;
  ResponseHead head_;
  bool started_ = false;
  std::string body_;
};

}  // namespace

runtime::Result<std::string> download_package(const HttpClientSettings& settings,
                                              const std::string& url,
                                              const DownloadListener& listener,
                                              const std::function<bool()>& cancelled) {
  PackageSink sink(listener);
  const HttpRequest request{url, {{"Accept", "application/octet-stream"}}, {"http", "https"}};
  if (auto done = http_get(settings, request, sink, cancelled); !done) return done.error();
  // A completed request can still carry an error status such as 404, whose body head() declined.
  if (sink.status() < 200 || sink.status() > 299) {
    return runtime::fail("`Download request failed with status: " + status_text(sink.status()) +
                         "`");
  }
  listener({{"event", "Finished"}});
  return sink.take_body();
}

}  // namespace velumetra::services::updater
