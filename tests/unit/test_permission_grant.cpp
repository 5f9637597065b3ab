// The permission grant as the shell configures it: who may call, what, and
// which addresses the link opener may hand to the desktop.
#include <gtest/gtest.h>

#include "shell/app_config.hpp"

namespace {

using velumetra::runtime::Json;
using velumetra::runtime::matches_pattern;

const auto& grant() {
  static const auto instance = velumetra::shell::permission_grant();
  return instance;
}

TEST(PermissionGrant, HoldsTheHundredAndOneOperations) {
  EXPECT_EQ(grant().operation_count(), 101u);
}

TEST(PermissionGrant, DecidesByLabelOriginAndOperation) {
  struct Case {
    const char* label;
    bool own_page;
    const char* operation;
    bool allowed;
  };
  const Case cases[] = {
      {"main", true, "event.emit_to", true},
      {"overlay", true, "event.listen", true},
      {"main", true, "launch_at_login.enable", true},
      {"main", true, "updater.check", true},
      {"overlay", true, "app.version", true},
      {"main", true, "window.is_visible", true},
      // Nothing that changes a window or a web view.
      {"main", true, "window.hide", false},
      {"main", true, "window.set_position", false},
      {"main", true, "window.set_size", false},
      {"overlay", true, "window.set_ignore_cursor_events", false},
      {"main", true, "webview.set_size", false},
      {"main", true, "fs.read_file", false},
      {"main", true, "", false},
      // Only the exact labels, only our own pages.
      {"settings", true, "event.emit", false},
      {"Main", true, "event.emit", false},
      {"main2", true, "event.emit", false},
      {"main", false, "event.emit", false},
      {"overlay", false, "app.name", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.operation);
    const auto decision = grant().check(c.label, c.own_page, c.operation, Json::object());
    EXPECT_EQ(decision.ok(), c.allowed) << (decision.ok() ? "" : decision.error().message);
  }
}

TEST(PermissionGrant, LinkOpenerTakesOnlyMailPhoneAndWebAddresses) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/a?b#c", true},   {"http://localhost:8080/", true},
      {"mailto:someone@example.org", true},  {"tel:+33123456789", true},
      {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
      {"velumetra://app/index.html", false}, {"ftp://example.org", false},
      {"HTTPS://example.org", false},        {" https://example.org", false},
      {"smb://host/share", false},           {"", false},
  };
  for (const auto& [url, allowed] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(grant().check("main", true, "opener.open_url", Json{{"url", url}}).ok(), allowed);
  }
  const auto missing = grant().check("main", true, "opener.open_url", Json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("url"), std::string::npos);
  EXPECT_FALSE(grant().check("main", true, "opener.open_url", Json{{"url", 42}}).ok());
}

TEST(PermissionGrant, PatternsMatchWholeTexts) {
  EXPECT_TRUE(matches_pattern("a*", "a"));
  EXPECT_TRUE(matches_pattern("*b*d", "abcd"));
  EXPECT_TRUE(matches_pattern("a**", "abc"));
  EXPECT_FALSE(matches_pattern("a*c", "abcd"));
  EXPECT_FALSE(matches_pattern("abc", "ab"));
  EXPECT_TRUE(matches_pattern("*", ""));
}

}  // namespace
