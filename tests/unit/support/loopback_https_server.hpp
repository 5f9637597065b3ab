// A loopback HTTPS server for the updater's tests (tests/support/update_server.py)
// with its own CA and certificates, made when the test starts; one per test
// process. Routes: /latest.json, /echo, /empty (204), /broken (500), /package
// and /package-in-pieces (300 KiB, the latter without a length), /moved (to
// /package), /to-file (to a file: URL), /loop (to itself). Beside it: a
// listener that never answers, and the same routes behind a certificate no
// trusted CA signed. /release.json announces 1.1.0 with /package as its package;
// /deep.json is that release with a member nested 100,000 arrays deep;
// /large.json and /large-in-pieces.json carry 2 MiB of notes, with and without
// a length; /manifest-at-cap.json is exactly 1 MiB.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/json.hpp"

namespace velumetra::test {

namespace fs = std::filesystem;

// tests/support, where the server and certificate scripts live.
inline const fs::path kSupport = VELUMETRA_TEST_SUPPORT_DIR;

// Runs a program to its end; the arguments are passed as they are, no shell.
inline int run(std::vector<std::string> arguments) {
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

 public:
  // The manifest at /release.json, with "{origin}" where the server's address goes.
  static runtime::Json release_manifest() {
    const runtime::Json entry = {{"url", "{origin}/package"}, {"signature", "c2ln"}};
    return {{"version", "v1.1.0"},
            {"notes", "Notes"},
            {"pub_date", "2026-01-02T03:04:05+00:00"},
            {"platforms", {{"linux-x86_64-folder", entry}, {"linux-aarch64-folder", entry}}}};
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
    write_manifests();
    write_routes();
    start();
  }

  void write_package() {
    package_.resize(300 * 1024);
    for (std::size_t i = 0; i < package_.size(); ++i) package_[i] = static_cast<char>(i * 7 % 251);
    std::ofstream(folder_ / "package.bin", std::ios::binary) << package_;
  }

  void write_manifests() {
    auto deep = release_manifest().dump();
    deep.pop_back();
    constexpr std::size_t kDepth = 100'000;
    deep += ",\"deep\":" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
    std::ofstream(folder_ / "deep.json", std::ios::binary) << deep;
    auto large = release_manifest();
    large["notes"] = std::string(2 * 1024 * 1024, 'n');
    std::ofstream(folder_ / "large.json", std::ios::binary) << large.dump();
    std::ofstream(folder_ / "at-cap.json", std::ios::binary) << std::string(1024 * 1024, ' ');
  }

  void write_routes() {
    // A release whose platform entry names this server's /package and a signature
    // that decodes but is not minisign data.
    const runtime::Json routes = {
        {"/latest.json", {{"status", 200}, {"body", R"({"version":"1.1.0"})"}}},
        {"/echo", {{"status", 200}, {"echo", true}}},
        {"/release.json",
         {{"status", 200}, {"body", release_manifest().dump()}, {"template", true}}},
        {"/deep.json",
         {{"status", 200}, {"body_file", (folder_ / "deep.json").string()}, {"template", true}}},
        {"/large.json",
         {{"status", 200}, {"body_file", (folder_ / "large.json").string()}, {"template", true}}},
        {"/large-in-pieces.json",
         {{"status", 200},
          {"body_file", (folder_ / "large.json").string()},
          {"template", true},
          {"chunk", 64 * 1024}}},
        {"/manifest-at-cap.json",
         {{"status", 200}, {"body_file", (folder_ / "at-cap.json").string()}}},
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

}  // namespace velumetra::test
