// The link opener hands the desktop only mail, telephone and web addresses, whatever a grant
// lets through: the command is called here with no grant in front of it. The desktop it sees
// has no handler for anything, so an address that passes the check fails at the launch, and
// nothing is ever opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "runtime/core/call_context.hpp"
#include "services/link_opening/link_opening_service.hpp"

namespace velumetra::services {
namespace {

namespace fs = std::filesystem;
using runtime::Json;

class NoLinks : public runtime::CallLinks {
 public:
  void send(runtime::PageChannel, Json) override {}
  runtime::Result<void> run_on_ui_thread(std::function<void()> work, std::stop_token) override {
    work();
    return runtime::success();
  }
  runtime::ResourceTable& resources() override { return table_; }

 private:
  runtime::ResourceTable table_;
};

class LinkOpening : public testing::Test {
 protected:
  void SetUp() override {
    desktop_ = fs::temp_directory_path() / ("link-opening-" + std::to_string(getpid()));
    fs::create_directories(desktop_);
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
      setenv(name, desktop_.c_str(), 1);
    }
    const runtime::Identity identity;
    const std::vector<std::string> platform_environment{"ENGINE_SETTING"};
    ASSERT_TRUE(service_.configure({identity, platform_environment}));
    service_.register_commands(registry_);
  }
  void TearDown() override { fs::remove_all(desktop_); }

  std::string open(const std::string& url) {
    runtime::CallContext call("main", 1, std::stop_source().get_token(),
                              std::make_shared<NoLinks>());
    auto opened = registry_.find("opener.open_url")->run({{"url", url}}, call);
    return opened ? "opened" : opened.error().message;
  }

  fs::path desktop_;
  LinkOpeningService service_;
  runtime::CommandRegistry registry_;
};

TEST_F(LinkOpening, OnlyMailTelephoneAndWebAddressesReachTheDesktop) {
  const std::string refused = "only mail, telephone and web addresses are opened, not ";
  struct Case {
    std::string url;
    bool handed_over;
  };
  const Case cases[] = {
      {"https://velumetra.example/aide", true},
      {"http://velumetra.example/", true},
      {"mailto:contact@velumetra.example", true},
      {"tel:+33100000000", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"smb://server/share", false},
      {"ftp://velumetra.example/", false},
      {"velumetra://app/index.html", false},
      // Only the scheme, at the start, counts.
      {"/usr/bin/xterm https://velumetra.example/", false},
      {" https://velumetra.example/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto answer = open(c.url);
    if (c.handed_over) {
      EXPECT_TRUE(answer.starts_with("could not open " + c.url + ": ")) << answer;
    } else {
      EXPECT_EQ(answer, refused + c.url);
    }
  }
}

}  // namespace
}  // namespace velumetra::services
