// The permission grant as the shell configures it: who may call, what, and
// which addresses the link opener may hand to the desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_config.hpp"
#include "shell/program_assembly.hpp"
#include "shell/program_context.hpp"
#include "tests/unit/support/memory_platform.hpp"

namespace {

namespace fs = std::filesystem;
using velumetra::runtime::Application;
using velumetra::runtime::Json;
using velumetra::runtime::matches_pattern;
using velumetra::runtime::SemanticVersion;

// Checks the permission grant that the shell really builds, not a made-up one. One test compares
// the granted operation names with a full table, another checks the decision for label, page
// origin and operation, and a third checks the url argument of the link opener. The last covers
// matches_pattern on its own, apart from the grant. The first three go through grant(), so they
// share one constant instance and their order does not matter.
const auto& grant() {
  // Created on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const auto instance = velumetra::shell::permission_grant();
  return instance;
}

// The program as it starts, on a platform held in memory: the operations it offers the pages
// once its setup is done, and the scripts its services inject into them.
struct StartedProgram {
  std::set<std::string> offered;
  std::set<std::string> injected_scripts;
};

StartedProgram start_program() {
  StartedProgram seen;
  velumetra::test::MemoryPlatform platform;
  auto builder =
      velumetra::shell::assemble_program({{"https://updates.example.org/latest.json"}, "a2V5", ""});
  // After the program's own setup, which offers commands of its own.
  builder.setup([&](Application& app) {
    for (auto& name : app.offered_operations()) seen.offered.insert(std::move(name));
    for (const auto& [label, window] : platform.windows) {
      for (auto script : window.options.page_scripts) seen.injected_scripts.emplace(script);
    }
    return velumetra::runtime::success();
  });
  platform.during_loop([&platform] { platform.end_request(); });
  const auto status = builder.run(
      platform, velumetra::shell::program_context(SemanticVersion::parse("1.0.0").value()),
      velumetra::shell::permission_grant());
  EXPECT_TRUE(status.ok()) << status.error().message;
  return seen;
}

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A command registered without its grant could never be called; a grant with no command behind
// it (a misspelt name, a command taken away) lets pages ask for what does not exist.
TEST(PermissionGrant, GrantsExactlyTheOperationsTheProgramOffers) {
  const auto program = start_program();
  ASSERT_FALSE(program.offered.empty());
  std::vector<std::string> granted_not_offered, offered_not_granted;
  for (const auto& operation : grant().operations()) {
    if (!program.offered.contains(operation)) granted_not_offered.push_back(operation);
  }
  for (const auto& operation : program.offered) {
    if (!grant().grants(operation)) offered_not_granted.push_back(operation);
  }
  EXPECT_TRUE(granted_not_offered.empty())
      << "granted, but no command has it: " << listed(granted_not_offered);
  EXPECT_TRUE(offered_not_granted.empty())
      << "offered, but not granted: " << listed(offered_not_granted);
}

// Operation names as the page scripts write them: a string of their own, "group.operation",
// which the pages' build keeps as it is. A name put together from pieces would go unseen, so the
// pages never do that.
void collect_called_operations(const std::string& source, const std::string& where,
                               std::map<std::string, std::string>& called) {
  static const std::regex kQuotedOperation(R"((["'`])([a-z][a-z_]*\.[a-z][a-z_]*)\1)");
  for (std::sregex_iterator found(source.begin(), source.end(), kQuotedOperation), end;
       found != end; ++found) {
    called.emplace((*found)[2].str(), where);
  }
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A page that calls an operation the grant does not hold is refused on every call, in the
// user's hands only: this reads the pages as they are built and the scripts the services add.
TEST(PermissionGrant, GrantsEveryOperationThePagesCall) {
  std::map<std::string, std::string> called;  // each operation, and one place that calls it
  for (const auto& entry : fs::recursive_directory_iterator(VELUMETRA_PAGES_DIR)) {
    const auto extension = entry.path().extension();
    if (extension != ".js" && extension != ".html") continue;
    collect_called_operations(read_text(entry.path()), entry.path().filename().string(), called);
  }
  ASSERT_FALSE(called.empty()) << "no operation found in the built pages under "
                               << VELUMETRA_PAGES_DIR << ": the scan no longer reads them";
  for (const auto& script : start_program().injected_scripts) {
    collect_called_operations(script, "a script a service injects", called);
  }
  for (const auto& [operation, where] : called) {
    EXPECT_TRUE(grant().grants(operation)) << operation << ", called in " << where;
  }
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
      {"overlay", true, "event.emit_to", true},
      {"overlay", true, "overlay.cover_screens", true},
      // Nothing that changes a window or a web view, and nothing this shell does not offer.
      {"main", true, "window.hide", false},
      {"main", true, "window.set_position", false},
      {"main", true, "window.set_size", false},
      {"overlay", true, "window.set_ignore_cursor_events", false},
      {"main", true, "webview.set_size", false},
      {"main", true, "window.is_visible", false},
      {"main", true, "opener.reveal_item_in_dir", false},
      {"main", true, "fs.read_file", false},
      {"main", true, "", false},
      // Only the exact labels, only our own pages.
      {"settings", true, "event.emit_to", false},
      {"Main", true, "event.emit_to", false},
      {"main2", true, "event.emit_to", false},
      {"main", false, "event.emit_to", false},
      {"overlay", false, "event.listen", false},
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
  // Leaving the url out is a refusal and not a pass by default, and the message must name the
  // missing argument.
  const auto missing = grant().check("main", true, "opener.open_url", Json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("url"), std::string::npos);
  // A url that is not a string is refused as well, rather than converted to text and matched.
  EXPECT_FALSE(grant().check("main", true, "opener.open_url", Json{{"url", 42}}).ok());
}

TEST(PermissionGrant, PatternsMatchWholeTexts) {
  EXPECT_TRUE(matches_pattern("a*", "a"));
  // The first star takes "a" and the second takes "c", so a star in the middle has to stop where
  // the next literal fits.
  EXPECT_TRUE(matches_pattern("*b*d", "abcd"));
  EXPECT_TRUE(matches_pattern("a**", "abc"));
  // The star can take "b" and the pattern's "c" then matches, but "d" is left over, and a match
  // must use up the whole text.
  EXPECT_FALSE(matches_pattern("a*c", "abcd"));
  // The reverse case: the text ends while the pattern still needs a "c".
  EXPECT_FALSE(matches_pattern("abc", "ab"));
  EXPECT_TRUE(matches_pattern("*", ""));
}

}  // namespace
