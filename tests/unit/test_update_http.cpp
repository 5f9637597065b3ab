// The updater's HTTP side against a loopback HTTPS server made by the test:
// its own CA and certificates, generated now with openssl.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "runtime/core/json.hpp"
#include "services/updater/manifest_fetch.hpp"
#include "services/updater/package_download.hpp"
#include "tests/unit/support/loopback_https_server.hpp"

namespace {

using velumetra::runtime::Json;
using velumetra::test::LoopbackServer;
using namespace velumetra::services::updater;

// Each call builds a fresh value, so a test can lower a limit in its own copy without changing
// what the others get. The CA file is the loopback server's own; certificates it did not sign must
// fail.
HttpClientSettings settings() {
  HttpClientSettings out;
  out.user_agent = "velumetra-updater/9.9.9";
  out.ca_file = LoopbackServer::shared().ca_file();
  return out;
}

// Given wherever a test wants the transfer to run to its own end, whether that is success, an HTTP
// failure or a limit.
const auto kNeverCancelled = [] { return false; };

// One download yields both parts, and the tests compare them with each other. The body is a
// successful empty string only until download() assigns the real outcome.
struct Downloaded {
  velumetra::runtime::Result<std::string> body = std::string();
  std::vector<Json> events;
};

Downloaded download(const std::string& url, HttpClientSettings with = settings()) {
  Downloaded out;
  // The callback writes into a local by reference, so it relies on the events being delivered
  // while download_package runs, not after it returns.
  out.body = download_package(
      with, url, [&out](Json event) { out.events.push_back(std::move(event)); }, kNeverCancelled);
  return out;
}

TEST(UpdateHttp, FetchesAManifestWithItsHeaders) {
  const auto& server = LoopbackServer::shared();
  // The result is a callable bound to these settings, so one fetcher serves several URLs here and
  // is handed to check_for_update further down.
  const auto fetch = fetch_manifest_over_https(settings(), kNeverCancelled);
  const auto answer = fetch(server.url("/echo"), {{"Accept", "application/json"}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().status, 200);
  // The answer and its body are separate results: the first says that an exchange took place, the
  // second whether the body could be kept. Hence the second value().
  const auto echoed = Json::parse(answer.value().body.value());
  // The echoed names are in lower case, so the header sent as "Accept" is looked up as "accept".
  EXPECT_EQ(echoed["headers"]["accept"], "application/json");
  EXPECT_EQ(echoed["headers"]["user-agent"], "velumetra-updater/9.9.9");

  // An HTTP error status is not a fetch error. 404 and 500 come back as ok answers carrying the
  // status, and the caller decides what they mean.
  const std::pair<const char*, long> statuses[] = {
      {"/empty", 204}, {"/absent", 404}, {"/broken", 500}};
  for (const auto& [path, status] : statuses) {
    const auto other = fetch(server.url(path), {});
    ASSERT_TRUE(other.ok()) << path << ": " << other.error().message;
    EXPECT_EQ(other.value().status, status) << path;
  }
}

TEST(UpdateHttp, AManifestHasACapOfItsOwnCountedAsItArrives) {
  const auto& server = LoopbackServer::shared();
  // The package's cap stays far above: only the manifest is held to a small one.
  const auto fetch = fetch_manifest_over_https(settings(), kNeverCancelled);
  for (const char* path : {"/large.json", "/large-in-pieces.json"}) {
    const auto answer = fetch(server.url(path), {});
    ASSERT_TRUE(answer.ok()) << path << ": " << answer.error().message;
    // Going over the cap fails only the inner body result; the answer around it stays ok.
    ASSERT_FALSE(answer.value().body.ok()) << path;
    EXPECT_EQ(answer.value().body.error().message,
              "the release manifest is larger than the limit of 1 MiB")
        << path;
  }
  // The cap is inclusive: a body of exactly 1024 * 1024 = 1048576 bytes is still accepted.
  const auto at_cap = fetch(server.url("/manifest-at-cap.json"), {});
  ASSERT_TRUE(at_cap.ok()) << at_cap.error().message;
  ASSERT_TRUE(at_cap.value().body.ok()) << at_cap.value().body.error().message;
  EXPECT_EQ(at_cap.value().body.value().size(), 1024u * 1024);
}

TEST(UpdateHttp, TheCheckReportsTransportErrorsAndMissingManifests) {
  const auto& server = LoopbackServer::shared();
  CheckRequest request;
  request.current_version = velumetra::runtime::SemanticVersion::parse("1.0.0").value();
  request.target = {"linux", "x86_64", "folder"};
  const auto fetch = fetch_manifest_over_https(settings(), kNeverCancelled);

  // A certificate no trusted CA signed is a transport error; it outlives the 404 after it.
  request.endpoints = {server.stranger_url("/latest.json"), server.url("/absent")};
  auto result = check_for_update(request, fetch);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().message.find("SSL certificate problem"), std::string::npos)
      << result.error().message;

  // With no transport error to report, a lone 404 turns into the general text, which does not
  // mention the status.
  request.endpoints = {server.url("/absent")};
  result = check_for_update(request, fetch);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Could not fetch a valid release JSON from the remote");

  // Endpoints are https only, whatever the manifest or a redirect says.
  const auto plain = fetch("http://127.0.0.1:1/latest.json", {});
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().message, "the URL `http://127.0.0.1:1/latest.json` must use https");
}

TEST(UpdateHttp, DownloadsAPackageWithItsEventsInOrder) {
  const auto& server = LoopbackServer::shared();
  // "/moved" must give the same bytes and the same contentLength as "/package", so the length
  // reported belongs to the final answer and not to the redirect.
  for (const char* path : {"/package", "/package-in-pieces", "/moved"}) {
    const auto got = download(server.url(path));
    ASSERT_TRUE(got.body.ok()) << path << ": " << got.body.error().message;
    EXPECT_EQ(got.body.value(), server.package()) << path;

    // Started, one Progress and Finished make three, the fewest a non-empty body can give.
    // Stopping here also keeps front() and back() off an empty vector.
    ASSERT_GE(got.events.size(), 3u) << path;
    EXPECT_EQ(got.events.front()["event"], "Started") << path;
    // The whole object is compared, so Finished must carry no data field.
    EXPECT_EQ(got.events.back(), (Json{{"event", "Finished"}})) << path;
    std::size_t received = 0;
    // The first and last events are checked above, so the loop covers what lies between. Each
    // chunkLength counts its own chunk and is no running total, which is why the sum must equal
    // the package size.
    for (std::size_t i = 1; i + 1 < got.events.size(); ++i) {
      ASSERT_EQ(got.events[i]["event"], "Progress") << path << " event " << i;
      received += got.events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, server.package().size()) << path;
    // Pieces sent without a length leave it unknown.
    const Json length = got.events.front()["data"]["contentLength"];
    if (std::string(path) == "/package-in-pieces") {
      EXPECT_TRUE(length.is_null());
      // More than three events means at least two Progress events. The count is only a lower
      // bound, because the 38 pieces that 300 KiB makes may be joined on the way.
      EXPECT_GT(got.events.size(), 3u)
          << "a 300 KiB body in 8 KiB pieces arrives in several chunks";
    } else {
      EXPECT_EQ(length, server.package().size()) << path;
    }
  }
}

TEST(UpdateHttp, DownloadFailuresSayWhy) {
  const auto& server = LoopbackServer::shared();
  auto small = settings();
  // 64 * 1024 is the 65536 quoted in the expected texts. Only this copy is lowered, so the other
  // cases keep the default limit.
  small.size_limit = 64 * 1024;
  const struct {
    std::string url;
    HttpClientSettings with;
    std::string expected;  // the whole text, or its start when it ends with "…"
  } cases[] = {
      {server.url("/absent"), settings(), "`Download request failed with status: 404 Not Found`"},
      {server.url("/broken"), settings(),
       "`Download request failed with status: 500 Internal Server Error`"},
      {"file:///etc/passwd", settings(), "the URL `file:///etc/passwd` must use http or https"},
      {"ftp://127.0.0.1/p.tar.gz", settings(),
       "the URL `ftp://127.0.0.1/p.tar.gz` must use http or https"},
      {server.url("/to-file"), settings(),
       "a redirect led to a scheme other than http or https: …"},
      {server.url("/loop"), settings(), "Maximum (5) redirects followed"},
      {server.url("/package"), small, "the answer is larger than the limit of 65536 bytes"},
      {server.url("/package-in-pieces"), small,
       "the answer is larger than the limit of 65536 bytes"},
      {server.stranger_url("/package"), settings(), "SSL certificate problem: …"},
  };
  for (const auto& c : cases) {
    const auto got = download(c.url, c.with);
    ASSERT_FALSE(got.body.ok()) << c.url;
    const auto& text = got.body.error().message;
    if (c.expected.ends_with("…")) {
      // The ellipsis takes several bytes in UTF-8, so its length is measured and not assumed to be
      // one. "SSL certificate problem: …" leaves a 25-character start.
      const auto start = c.expected.substr(0, c.expected.size() - std::string("…").size());
      // Searching backwards from position 0 can match only at position 0, so this tests for a
      // prefix.
      EXPECT_EQ(text.rfind(start, 0), 0u) << c.url << ": " << text;
    } else {
      EXPECT_EQ(text, c.expected) << c.url;
    }
    // Nothing was reported finished.
    for (const auto& event : got.events) EXPECT_NE(event["event"], "Finished") << c.url;
  }
}

TEST(UpdateHttp, ASilentServerIsLeftWhenCancelledOrStalled) {
  const auto& server = LoopbackServer::shared();
  const auto fetch = [&](HttpClientSettings with, std::function<bool()> cancelled) {
    // The steady clock is not moved by changes to the system time, so the bounds below hold.
    const auto started = std::chrono::steady_clock::now();
    auto answer =
        fetch_manifest_over_https(std::move(with), std::move(cancelled))(server.silent_url(), {});
    return std::pair{std::move(answer), std::chrono::steady_clock::now() - started};
  };

  // Cancelled only after the request has waited a while: the wait itself must notice.
  std::atomic<int> looks{0};
  // The first three looks return false and the fourth returns true, so the error appears only if
  // the check is asked repeatedly while the server stays silent.
  const auto [cancelled, cancel_took] = fetch(settings(), [&looks] { return ++looks > 3; });
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error().message, "cancelled");
  EXPECT_LT(cancel_took, std::chrono::seconds(5));

  auto impatient = settings();
  impatient.stall_limit = std::chrono::seconds(1);
  const auto [stalled, stall_took] = fetch(impatient, kNeverCancelled);
  ASSERT_FALSE(stalled.ok());
  EXPECT_EQ(stalled.error().message, "no data arrived for 1 s; the transfer was abandoned");
  // Only a lower bound: giving up sooner would mean that the stall limit was not waited out.
  EXPECT_GE(stall_took, std::chrono::seconds(1));
}

}  // namespace
