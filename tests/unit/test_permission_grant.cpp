// The permission grant as the shell configures it: who may call, what, and
// which addresses the link opener may hand to the desktop.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_config.hpp"

namespace {

using velumetra::runtime::Json;
using velumetra::runtime::matches_pattern;

const auto& grant() {
  static const auto instance = velumetra::shell::permission_grant();
  return instance;
}

// The granted operations by name, row by row of the product's table (group, then
// each operation in the row's order): a misspelt name would leave its page refused.
TEST(PermissionGrant, HoldsTheHundredAndFourOperations) {
  const std::vector<std::pair<const char*, std::vector<const char*>>> table = {
      {"events", {"event.emit", "event.emit_to", "event.listen", "event.unlisten"}},
      {"launch at login",
       {"launch_at_login.enable", "launch_at_login.disable", "launch_at_login.is_enabled"}},
      {"self-update",
       {"updater.check", "updater.download", "updater.install", "updater.download_and_install"}},
      {"message file", {"message_file.import", "message_file.export"}},
      {"link opening", {"opener.open_url", "opener.reveal_item_in_dir"}},
      {"application information",
       {"app.name", "app.version", "app.shell_version", "app.identifier", "app.bundle_type",
        "app.supports_multiple_windows", "app.register_listener", "app.remove_listener"}},
      {"window queries",
       {"window.title",
        "window.theme",
        "window.scale_factor",
        "window.inner_position",
        "window.inner_size",
        "window.outer_position",
        "window.outer_size",
        "window.current_monitor",
        "window.primary_monitor",
        "window.available_monitors",
        "window.monitor_from_point",
        "window.cursor_position",
        "window.all_windows",
        "window.is_always_on_top",
        "window.is_closable",
        "window.is_decorated",
        "window.is_enabled",
        "window.is_focused",
        "window.is_fullscreen",
        "window.is_maximizable",
        "window.is_maximized",
        "window.is_minimizable",
        "window.is_minimized",
        "window.is_resizable",
        "window.is_visible",
        "window.activity_name",
        "window.scene_identifier",
        "window.toggle_maximize_from_drag_region"}},
      {"web view queries",
       {"webview.all_webviews", "webview.position", "webview.size", "webview.toggle_devtools"}},
      {"menus",
       {"menu.new",
        "menu.append",
        "menu.prepend",
        "menu.insert",
        "menu.remove",
        "menu.remove_at",
        "menu.items",
        "menu.get",
        "menu.popup",
        "menu.create_default",
        "menu.set_as_app_menu",
        "menu.set_as_window_menu",
        "menu.set_as_help_menu",
        "menu.set_as_windows_menu",
        "menu.text",
        "menu.set_text",
        "menu.is_enabled",
        "menu.set_enabled",
        "menu.is_checked",
        "menu.set_checked",
        "menu.set_accelerator",
        "menu.set_icon"}},
      {"tray",
       {"tray.new", "tray.get_by_id", "tray.remove_by_id", "tray.set_icon",
        "tray.set_icon_as_template", "tray.set_icon_with_as_template", "tray.set_menu",
        "tray.set_show_menu_on_left_click", "tray.set_temp_dir_path", "tray.set_title",
        "tray.set_tooltip", "tray.set_visible"}},
      {"images", {"image.new", "image.from_bytes", "image.from_path", "image.rgba", "image.size"}},
      {"paths",
       {"path.resolve_directory", "path.resolve", "path.normalize", "path.join", "path.dirname",
        "path.extname", "path.basename", "path.is_absolute"}},
      {"resources", {"resources.close"}},
      {"overlay", {"overlay.cover_screens"}},
  };
  const std::vector<std::size_t> row_sizes = {4, 3, 4, 2, 2, 8, 28, 4, 22, 12, 5, 8, 1, 1};
  ASSERT_EQ(table.size(), row_sizes.size());
  std::set<std::string> named;
  for (std::size_t row = 0; row < table.size(); ++row) {
    const auto& [group, operations] = table[row];
    SCOPED_TRACE(group);
    EXPECT_EQ(operations.size(), row_sizes[row]);
    for (const char* operation : operations) {
      EXPECT_TRUE(grant().grants(operation)) << operation;
      named.insert(operation);
    }
  }
  // Nothing beyond the table: every name is distinct and the grant holds no other.
  EXPECT_EQ(named.size(), 104u);
  EXPECT_EQ(grant().operation_count(), named.size());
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
      {"main", true, "message_file.import", true},
      {"main", false, "message_file.export", false},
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
      // The overlay's copies on the other screens: the same page, up to the eighth screen.
      {"overlay-2", true, "event.listen", true},
      {"overlay-8", true, "event.listen", true},
      {"overlay-9", true, "event.listen", false},
      {"overlay-1", true, "event.listen", false},
      {"overlay-2", false, "event.listen", false},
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
