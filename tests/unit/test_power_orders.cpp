// The power switch's orders from outside its window, in the assembled program on a platform held
// in memory: an order a start was given goes to the program that holds the display, or to this
// one's control page once it listens; a later start's order, the tray's entry and the desktop's
// shortcut reach the page the same way; the page's word on its switch names the tray's entry;
// the session's lock reaches the overlay page as a state.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_config.hpp"
#include "shell/power_order.hpp"
#include "shell/program_assembly.hpp"
#include "shell/program_context.hpp"
#include "tests/unit/support/memory_platform.hpp"

namespace {

using velumetra::runtime::Json;
using velumetra::runtime::SemanticVersion;
using velumetra::shell::PowerOrder;
using velumetra::test::MemoryPlatform;

constexpr std::uint32_t kOrderCallback = 41;

// The assembled program, given `order` on its command line.
struct Program {
  MemoryPlatform platform;
  velumetra::runtime::Builder builder;

  explicit Program(std::optional<PowerOrder> order = std::nullopt)
      : builder(velumetra::shell::assemble_program(
            {{"https://updates.example.org/latest.json"}, "a2V5", ""},
            velumetra::services::kListLimits, order)) {}

  int run() {
    const auto status = builder.run(
        platform, velumetra::shell::program_context(SemanticVersion::parse("1.0.0").value()),
        velumetra::shell::permission_grant());
    EXPECT_TRUE(status.ok()) << status.error().message;
    return status.ok() ? status.value() : -1;
  }

  // The page of `label` listens to `event`, as event.js does; the next step waits for the answer.
  void listen(const std::string& label, const std::string& event, std::uint32_t callback) {
    auto awaited = std::make_shared<std::size_t>(0);
    platform.during_loop([this, label, event, callback, awaited] {
      *awaited = platform.windows.at(label).answers.size() + 1;
      platform.call(label, "event.listen", Json{{"event", event}, {"callback", callback}});
    });
    platform.during_loop_until(
        [this, label, awaited] { return platform.windows.at(label).answers.size() >= *awaited; });
  }

  // The payloads that reached the callback in the page of `label`, in order.
  std::vector<Json> received(const std::string& label, std::uint32_t callback) {
    std::vector<Json> payloads;
    for (const auto& [to, data] : platform.windows.at(label).deliveries) {
      if (to == callback) payloads.push_back(data["payload"]);
    }
    return payloads;
  }

  std::vector<std::string> tray_labels() {
    std::vector<std::string> lines;
    for (const auto& line : platform.log) {
      if (line.starts_with("tray entry ")) lines.push_back(line);
    }
    return lines;
  }
};

Json order(const char* name) {
  return Json{{"order", name}};
}

TEST(PowerOrders, AStartGivenAnOrderHandsItToTheRunningProgramAndOpensNothing) {
  for (const auto given :
       {PowerOrder::pause, PowerOrder::resume, PowerOrder::toggle, PowerOrder::test}) {
    const std::string name(velumetra::shell::power_order_name(given));
    SCOPED_TRACE(name);
    Program program(given);
    program.platform.claim.held_elsewhere = true;
    EXPECT_EQ(program.run(), 0);
    EXPECT_EQ(program.platform.claim.handed, std::vector<std::string>{name});
    EXPECT_FALSE(program.platform.claim.holder_asked) << "an order does not show the window";
    EXPECT_FALSE(program.platform.loop_ran);
  }
}

// With no program running, the start runs it: asked to flash, it flashes, so a toggle becomes a
// resume whatever the page would have resumed by itself; the order waits for the page to listen.
TEST(PowerOrders, AStartThatRunsTheProgramGivesItsOwnOrderToThePageOnceItListens) {
  const std::pair<PowerOrder, const char*> cases[] = {
      {PowerOrder::resume, "resume"},
      {PowerOrder::toggle, "resume"},
      {PowerOrder::test, "test"},
  };
  for (const auto& [given, sent] : cases) {
    SCOPED_TRACE(sent);
    Program program(given);
    program.listen(velumetra::shell::kMainLabel, "vel-power-order", kOrderCallback);
    program.platform.during_loop([&] { program.platform.end_request(); });
    EXPECT_EQ(program.run(), 0);
    EXPECT_EQ(program.received(velumetra::shell::kMainLabel, kOrderCallback),
              std::vector<Json>{order(sent)});
  }
}

TEST(PowerOrders, LaterStartsTheTrayAndTheShortcutOrderThePageAndItsWordNamesTheTrayEntry) {
  Program program;
  auto& platform = program.platform;
  program.listen(velumetra::shell::kMainLabel, "vel-power-order", kOrderCallback);
  platform.during_loop([&] {
    // Later starts: an order, and what no start of ours sends.
    platform.claim.requested("toggle");
    platform.claim.requested("explode");
    platform.claim.requested("pause");
    ASSERT_EQ(platform.shortcuts.size(), 1u);
    EXPECT_EQ(platform.shortcuts[0].shortcut.id, "toggle");
    EXPECT_EQ(platform.shortcuts[0].shortcut.description, "Basculer Velumetra");
    platform.shortcuts[0].activated();
    // The page's word on its switch, a word of the wrong kind, then the switch off again.
    platform.call("main", "power.report_state", Json{{"running", true}});
    platform.call("main", "power.report_state", Json{{"running", "oui"}});
    platform.call("main", "power.report_state", Json{{"running", true}});
    platform.call("main", "power.report_state", Json{{"running", false}});
  });
  platform.during_loop_until([&] { return platform.windows.at("main").answers.size() == 5; });
  platform.during_loop([&] { platform.end_request(); });
  EXPECT_EQ(program.run(), 0);

  EXPECT_EQ(program.received(velumetra::shell::kMainLabel, kOrderCallback),
            (std::vector<Json>{order("toggle"), order("pause"), order("toggle")}));
  const auto& answers = platform.windows.at("main").answers;
  EXPECT_EQ(answers[2], "error: argument `running` has the wrong type");
  // Said once per change of the switch, as the page last said it.
  EXPECT_EQ(program.tray_labels(), (std::vector<std::string>{"tray entry power: Mettre en pause",
                                                             "tray entry power: Reprendre"}));
}

TEST(PowerOrders, TheOverlayPageKnowsWhetherTheScreenIsLockedEvenWhenItListensLate) {
  Program program;
  auto& platform = program.platform;
  constexpr std::uint32_t kEarly = 7;
  constexpr std::uint32_t kLate = 8;
  program.listen(velumetra::shell::kOverlayLabel, "vel-screen-locked", kEarly);
  platform.during_loop([&] {
    ASSERT_TRUE(platform.screen_lock);
    platform.screen_lock(true);
  });
  program.listen(velumetra::shell::kOverlayLabel, "vel-screen-locked", kLate);
  platform.during_loop([&] {
    platform.screen_lock(false);
    platform.end_request();
  });
  EXPECT_EQ(program.run(), 0);
  EXPECT_EQ(program.received(velumetra::shell::kOverlayLabel, kEarly),
            (std::vector<Json>{Json{{"locked", true}}, Json{{"locked", false}}}));
  EXPECT_EQ(program.received(velumetra::shell::kOverlayLabel, kLate),
            (std::vector<Json>{Json{{"locked", true}}, Json{{"locked", false}}}));
}

}  // namespace
