// The updater's HTTP side against a loopback HTTPS server made by the test:
// its own CA and certificates, generated now with openssl.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "runtime/json.hpp"
#include "services/updater/manifest_fetch.hpp"
#include "services/updater/package_download.hpp"

namespace {

namespace fs = std::filesystem;
using velumetra::runtime::Json;
using namespace velumetra::services::updater;

const fs::path kSupport = VELUMETRA_TEST_SUPPORT_DIR;

// Runs a program to its end; the arguments are passed as they are, no shell.
int run(std::vector<std::string> arguments) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The server process, its ports, and the folder holding its certificates.
class LoopbackServer {
 public:
  static LoopbackServer& shared() {
    static LoopbackServer server;
    return server;
  }

  std::string url(const std::string& path) const { return base("port") + path; }
  std::string stranger_url(const std::string& path) const { return base("stranger") + path; }
  std::string silent_url() const { return base("silent") + "/latest.json"; }
  std::string ca_file() const { return (folder_ / "pki" / "ca.pem").string(); }
  const std::string& package() const { return package_; }

  ~LoopbackServer() {
    if (input_) fclose(input_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(folder_);
  }

 private:
  LoopbackServer() {
    // A proxy of the machine running the tests must not stand between us and loopback.
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    std::string pattern = (fs::temp_directory_path() / "velumetra-http-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    if (run({"python3", (kSupport / "test_pki.py").string(), (folder_ / "pki").string()}) != 0) {
      throw std::runtime_error("could not make the test certificates");
    }
    write_package();
    write_routes();
    start();
  }

  void write_package() {
    package_.resize(300 * 1024);
    for (std::size_t i = 0; i < package_.size(); ++i) package_[i] = static_cast<char>(i * 7 % 251);
    std::ofstream(folder_ / "package.bin", std::ios::binary) << package_;
  }

  void write_routes() {
    const Json routes = {
        {"/latest.json", {{"status", 200}, {"body", R"({"version":"1.1.0"})"}}},
        {"/echo", {{"status", 200}, {"echo", true}}},
        {"/empty", {{"status", 204}}},
        {"/broken", {{"status", 500}, {"body", "oops"}}},
        {"/package", {{"status", 200}, {"body_file", (folder_ / "package.bin").string()}}},
        {"/package-in-pieces",
         {{"status", 200}, {"body_file", (folder_ / "package.bin").string()}, {"chunk", 8192}}},
        {"/moved", {{"status", 302}, {"headers", {{"Location", "/package"}}}}},
        {"/to-file", {{"status", 302}, {"headers", {{"Location", "file:///etc/passwd"}}}}},
        {"/loop", {{"status", 302}, {"headers", {{"Location", "/loop"}}}}},
    };
    std::ofstream(folder_ / "routes.json") << routes.dump();
  }

  void start() {
    int to_server[2];
    int from_server[2];
    if (pipe(to_server) != 0 || pipe(from_server) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_server[0], 0);
      dup2(from_server[1], 1);
      close(to_server[1]);
      close(from_server[0]);
      const auto pki = folder_ / "pki";
      const std::string script = (kSupport / "update_server.py").string();
      const std::string cert = (pki / "server.pem").string(), key = (pki / "server.key").string();
      const std::string stranger_cert = (pki / "stranger.pem").string(),
                        stranger_key = (pki / "stranger.key").string();
      const std::string routes = (folder_ / "routes.json").string();
      execlp("python3", "python3", script.c_str(), "--cert", cert.c_str(), "--key", key.c_str(),
             "--routes", routes.c_str(), "--stranger-cert", stranger_cert.c_str(), "--stranger-key",
             stranger_key.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_server[0]);
    close(from_server[1]);
    input_ = fdopen(to_server[1], "w");  // the server runs until this closes
    FILE* output = fdopen(from_server[0], "r");
    char line[128];
    while (ports_.size() < 3 && fgets(line, sizeof line, output)) {
      char name[32];
      int port = 0;
      if (std::sscanf(line, "%31s %d", name, &port) == 2) ports_[name] = port;
    }
    fclose(output);
    if (ports_.size() < 3) throw std::runtime_error("the loopback server did not start");
  }

  std::string base(const std::string& name) const {
    return "https://127.0.0.1:" + std::to_string(ports_.at(name));
  }

 private:
  std::string package_;
  fs::path folder_;
  pid_t pid_ = -1;
  FILE* input_ = nullptr;
  std::map<std::string, int> ports_;
};

HttpClientSettings settings() {
  HttpClientSettings out;
  out.user_agent = "velumetra-updater/9.9.9";
  out.ca_file = LoopbackServer::shared().ca_file();
  return out;
}

const auto kNeverCancelled = [] { return false; };

struct Downloaded {
  velumetra::runtime::Result<std::string> body = std::string();
  std::vector<Json> events;
};

Downloaded download(const std::string& url, HttpClientSettings with = settings()) {
  Downloaded out;
  out.body = download_package(
      with, url, [&out](Json event) { out.events.push_back(std::move(event)); }, kNeverCancelled);
  return out;
}

TEST(UpdateHttp, FetchesAManifestWithItsHeaders) {
  const auto& server = LoopbackServer::shared();
  const auto fetch = fetch_manifest_over_https(settings(), kNeverCancelled);
  const auto answer = fetch(server.url("/echo"), {{"Accept", "application/json"}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ(answer.value().status, 200);
  const auto echoed = Json::parse(answer.value().body.value());
  EXPECT_EQ(echoed["headers"]["accept"], "application/json");
  EXPECT_EQ(echoed["headers"]["user-agent"], "velumetra-updater/9.9.9");

  const std::pair<const char*, long> statuses[] = {
      {"/empty", 204}, {"/absent", 404}, {"/broken", 500}};
  for (const auto& [path, status] : statuses) {
    const auto other = fetch(server.url(path), {});
    ASSERT_TRUE(other.ok()) << path << ": " << other.error().message;
    EXPECT_EQ(other.value().status, status) << path;
  }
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
  for (const char* path : {"/package", "/package-in-pieces", "/moved"}) {
    const auto got = download(server.url(path));
    ASSERT_TRUE(got.body.ok()) << path << ": " << got.body.error().message;
    EXPECT_EQ(got.body.value(), server.package()) << path;

    ASSERT_GE(got.events.size(), 3u) << path;
    EXPECT_EQ(got.events.front()["event"], "Started") << path;
    EXPECT_EQ(got.events.back(), (Json{{"event", "Finished"}})) << path;
    std::size_t received = 0;
    for (std::size_t i = 1; i + 1 < got.events.size(); ++i) {
      ASSERT_EQ(got.events[i]["event"], "Progress") << path << " event " << i;
      received += got.events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, server.package().size()) << path;
    // Pieces sent without a length leave it unknown.
    const Json length = got.events.front()["data"]["contentLength"];
    if (std::string(path) == "/package-in-pieces") {
      EXPECT_TRUE(length.is_null());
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
      const auto start = c.expected.substr(0, c.expected.size() - std::string("…").size());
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
    const auto started = std::chrono::steady_clock::now();
    auto answer =
        fetch_manifest_over_https(std::move(with), std::move(cancelled))(server.silent_url(), {});
    return std::pair{std::move(answer), std::chrono::steady_clock::now() - started};
  };

  // Cancelled only after the request has waited a while: the wait itself must notice.
  std::atomic<int> looks{0};
  const auto [cancelled, cancel_took] = fetch(settings(), [&looks] { return ++looks > 3; });
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error().message, "cancelled");
  EXPECT_LT(cancel_took, std::chrono::seconds(5));

  auto impatient = settings();
  impatient.stall_limit = std::chrono::seconds(1);
  const auto [stalled, stall_took] = fetch(impatient, kNeverCancelled);
  ASSERT_FALSE(stalled.ok());
  EXPECT_EQ(stalled.error().message, "no data arrived for 1 s; the transfer was abandoned");
  EXPECT_GE(stall_took, std::chrono::seconds(1));
}

}  // namespace
