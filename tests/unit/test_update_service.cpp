// The updater's commands as a page calls them, with the call engine replaced
// by a recorder of what would reach the page, against the loopback server.
#include <gtest/gtest.h>

#include <stop_token>

#include "runtime/core/call_context.hpp"
#include "runtime/core/service.hpp"
#include "services/updater/updater_service.hpp"
#include "tests/unit/support/loopback_https_server.hpp"

namespace {

using namespace velumetra::runtime;
using velumetra::services::updater::UpdaterService;
using velumetra::services::updater::UpdaterSettings;
using velumetra::test::LoopbackServer;

// What the engine would hand to the page, recorded.
class RecordingLinks : public CallLinks {
 public:
  // The channel number is stored beside the message, so a test can tell where a message was headed
  // as well as what it said.
  void send(PageChannel channel, Json message) override {
    sent.push_back({{"channel", channel.callback}, {"message", std::move(message)}});
  }
  // Runs the work at once on the calling thread and ignores the stop token, so no UI loop is
  // needed and the work is done when this returns.
  Result<void> run_on_ui_thread(std::function<void()> work, std::stop_token) override {
    work();
    return success();
  }
  ResourceTable& resources() override { return table; }

  std::vector<Json> sent;
  ResourceTable table;
};

// Stands in for the engine around one service. configure() must succeed before call(), because
// only then are the commands in the registry.
class UpdaterCommands {
 public:
  explicit UpdaterCommands(std::vector<std::string> endpoints)
      : service_(
            UpdaterSettings{std::move(endpoints), "a2V5", LoopbackServer::shared().ca_file()}) {
    // configure() passes this on. It comes back as currentVersion, and it is lower than the 1.1.0
    // that "/release.json" offers.
    identity_.version = SemanticVersion::parse("1.0.0").value();
    identity_.identifier = "com.quarnsby.velumetra";
  }

  Result<void> configure() {
    auto configured = service_.configure(ServiceConfig{identity_, platform_environment_});
    if (configured) service_.register_commands(registry_);
    return configured;
  }

  Result<Json> call(const char* name, const Json& args = Json::object()) {
    // Each call gets a new context but the same links and stop token. A handle stored by one
    // command can therefore be used by the next, and a cancel reaches every later call.
    CallContext context("main", 1, stop_.get_token(), links);
    return registry_.find(name)->run(args, context);
  }

  // A stop request cannot be taken back, so a cancelled object stays cancelled and another test
  // case needs a new one.
  void cancel() { stop_.request_stop(); }

  std::shared_ptr<RecordingLinks> links = std::make_shared<RecordingLinks>();

 private:
  Identity identity_;
  std::vector<std::string> platform_environment_;
  UpdaterService service_;
  // Declared after the service, so it is destroyed before the service that registered its
  // commands.
  CommandRegistry registry_;
  std::stop_source stop_;
};

std::string error_of(const Result<Json>& result) {
  // An unexpected success becomes a text showing the value, so the comparison fails with something
  // readable and error() is never asked of a success.
  return result ? "no error but " + result.value().dump() : result.error().message;
}

TEST(UpdaterService, CheckDescribesTheReleaseAndKeepsItForThePage) {
  const auto& server = LoopbackServer::shared();
  UpdaterCommands updater({server.url("/release.json")});
  ASSERT_TRUE(updater.configure());

  const auto found = updater.call("updater.check");
  ASSERT_TRUE(found) << found.error().message;
  // What the page needs, never the manifest itself.
  EXPECT_EQ(found.value(), (Json{{"rid", found.value()["rid"]},
                                 {"currentVersion", "1.0.0"},
                                 {"version", "1.1.0"},
                                 {"date", "2026-01-02T03:04:05Z"},
                                 {"body", "Notes"}}));
  // The check leaves one entry in the page's table, the pending update that rid refers to.
  EXPECT_EQ(updater.links->table.size(), 1u);

  // An update is pending at this point, yet 99 is refused: the command goes by the handle given
  // and does not fall back on the only entry.
  EXPECT_EQ(error_of(updater.call("updater.download_and_install",
                                  {{"rid", 99}, {"onEvent", {{"__channel", 4}}}})),
            "no pending update has the handle 99");
}

TEST(UpdaterService, AHostileManifestFailsTheCheckWithAClearText) {
  const auto& server = LoopbackServer::shared();
  const std::pair<const char*, const char*> cases[] = {
      {"/deep.json", "The release manifest nests deeper than 64 levels, the limit"},
      {"/large.json", "the release manifest is larger than the limit of 1 MiB"},
      {"/large-in-pieces.json", "the release manifest is larger than the limit of 1 MiB"},
  };
  for (const auto& [path, expected] : cases) {
    // A new object for each path starts with an empty table, so the count below speaks for this
    // check alone.
    UpdaterCommands updater({server.url(path)});
    ASSERT_TRUE(updater.configure());
    EXPECT_EQ(error_of(updater.call("updater.check")), expected) << path;
    EXPECT_EQ(updater.links->table.size(), 0u) << path;
  }
}

TEST(UpdaterService, AProgramOutsideABundleDownloadsNothing) {
  // The test program has no bundle marker beside it.
  UpdaterCommands updater({LoopbackServer::shared().url("/release.json")});
  ASSERT_TRUE(updater.configure());
  // The handle comes from a real check, so the failure below cannot be put down to an unknown one.
  const auto rid = updater.call("updater.check").value()["rid"];
  EXPECT_EQ(error_of(updater.call("updater.download_and_install",
                                  {{"rid", rid}, {"onEvent", {{"__channel", 7}}}})),
            "Failed to determine updater package extract path.");
  // The command fails before any event, even a Started one, goes to channel 7.
  EXPECT_TRUE(updater.links->sent.empty());
}

TEST(UpdaterService, RefusesPlainHttpEndpointsAndStopsWhenCancelled) {
  UpdaterCommands insecure({"http://127.0.0.1:1/latest.json"});
  // The scheme is judged at configuration, before any command is registered or request made.
  const auto refused = insecure.configure();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "The configured updater endpoint must use a secure protocol like `https`.");

  UpdaterCommands quitting({LoopbackServer::shared().silent_url()});
  ASSERT_TRUE(quitting.configure());
  // The stop is requested before the call, so the check begins with a token already stopped. The
  // silent server gives no answer that could end it otherwise.
  quitting.cancel();
  EXPECT_EQ(error_of(quitting.call("updater.check")), "cancelled");
  EXPECT_EQ(quitting.links->table.size(), 0u);
}

}  // namespace
