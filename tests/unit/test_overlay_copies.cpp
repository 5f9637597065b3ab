// The overlay's copies on the screens one overlay cannot span (a Wayland layer surface lies on one
// output), as the shell keeps them on the core's in-memory platform: one per other monitor for
// « Tous les écrans », made, moved and destroyed as monitors come and go, none for « Écran
// principal » or where one overlay spans every monitor (X11), and the overlay's page told which.
#include <gtest/gtest.h>

#include "runtime/core/application.hpp"
#include "shell/app_config.hpp"
#include "shell/desktop_following.hpp"
#include "shell/overlay_placement.hpp"
#include "shell/page_protocol.hpp"
#include "tests/unit/support/memory_platform.hpp"
#include "tests/unit/support/overlay_context.hpp"

namespace velumetra::shell {
namespace {

using runtime::Json;
using runtime::Monitor;
using test::MemoryPlatform;
using test::overlay_only;

const Monitor kLaptop{{0, 0}, {1280, 800}, 1};
const Monitor kRight{{1280, 0}, {1024, 768}, 1};
const Monitor kAbove{{0, -1080}, {1920, 1080}, 1};

struct CopiesRun {
  MemoryPlatform platform;
  runtime::Application* app = nullptr;
  std::uint32_t screens_listener = 7;

  explicit CopiesRun(bool spans, std::vector<Monitor> monitors) {
    auto& overlay = platform.windows[kOverlayLabel];
    overlay.spans_monitors = spans;
    overlay.monitors = std::move(monitors);
    platform.during_loop([this] {
      platform.call(kOverlayLabel, "event.listen",
                    {{"event", kScreensEvent}, {"callback", screens_listener}});
    });
    wait_for_answers(1);
  }
  void wait_for_answers(std::size_t count) {
    platform.during_loop_until(
        [this, count] { return platform.windows[kOverlayLabel].answers.size() == count; });
  }
  void choose(const char* screens, std::size_t answers) {
    platform.during_loop([this, screens] {
      platform.call(kOverlayLabel, "overlay.cover_screens", {{"screens", screens}});
    });
    wait_for_answers(answers);
  }
  void then(std::function<void()> step) { platform.during_loop(std::move(step)); }
  // What the overlay's page was last told.
  Json last_screens() {
    const auto& deliveries = platform.windows[kOverlayLabel].deliveries;
    EXPECT_FALSE(deliveries.empty());
    return deliveries.empty() ? Json() : deliveries.back().second["payload"];
  }
  bool alive(const std::string& label) {
    return platform.windows.count(label) && platform.windows[label].alive;
  }
  void run() {
    then([this] { app->exit(0); });
    runtime::Builder builder;
    builder.setup([this](runtime::Application& application) {
      app = &application;
      return follow_desktop(application);
    });
    auto status = builder.run(platform, overlay_only(), permission_grant());
    ASSERT_TRUE(status) << status.error().message;
  }
};

TEST(OverlayCopies, EveryOtherOutputGetsACopyThatFollowsTheOutputsAndTheChoice) {
  CopiesRun run(false, {kLaptop, kRight, kAbove});
  Json all, unplugged, primary;
  run.choose("all", 2);
  run.then([&] {
    all = run.last_screens();
    for (const auto& [label, monitor] :
         {std::pair{"overlay-2", std::size_t{1}}, std::pair{"overlay-3", std::size_t{2}}}) {
      SCOPED_TRACE(label);
      ASSERT_TRUE(run.alive(label));
      auto& copy = run.platform.windows[label];
      // The overlay's own kind of window on its page, shown once it lies on its monitor.
      EXPECT_TRUE(copy.definition.desktop_overlay && copy.definition.transparent);
      EXPECT_EQ(copy.loads, std::vector<std::string>{"velumetra://app/overlay.html"});
      EXPECT_TRUE(copy.opened_hidden && !copy.opened_visible);
      EXPECT_EQ(copy.covered, std::vector<std::size_t>{monitor}) << "its place among the monitors";
      EXPECT_TRUE(copy.shown && copy.passes_clicks);
    }
    // The right-hand monitor unplugged: the one above takes the first copy, the second goes.
    run.platform.windows[kOverlayLabel].monitors = {kLaptop, kAbove};
    run.platform.windows[kOverlayLabel].desktop.screens_changed();
    unplugged = run.last_screens();
    EXPECT_FALSE(run.alive("overlay-3"));
    ASSERT_TRUE(run.alive("overlay-2"));
    EXPECT_EQ(run.platform.windows["overlay-2"].covered, (std::vector<std::size_t>{1, 1}));
  });
  run.choose("primary", 3);
  run.then([&] {
    primary = run.last_screens();
    EXPECT_FALSE(run.alive("overlay-2"));
  });
  run.run();

  const Json own_output = Json::array({{{"x", 0}, {"y", 0}, {"width", 1280}, {"height", 800}}});
  EXPECT_EQ(all, (Json{{"covers", "all"},
                       {"screens", own_output},
                       {"copies", {"overlay-2", "overlay-3"}},
                       {"leavesScreens", false}}));
  EXPECT_EQ(unplugged, (Json{{"covers", "all"},
                             {"screens", own_output},
                             {"copies", {"overlay-2"}},
                             {"leavesScreens", false}}));
  EXPECT_EQ(primary, (Json{{"covers", "primary"},
                           {"screens", own_output},
                           {"copies", Json::array()},
                           {"leavesScreens", false}}));
}

TEST(OverlayCopies, NoneWhereOneOverlaySpansEveryMonitorNorForOneMonitor) {
  const std::pair<bool, std::vector<Monitor>> cases[] = {{true, {kLaptop, kRight}},
                                                         {false, {kLaptop}}};
  for (const auto& [spans, monitors] : cases) {
    SCOPED_TRACE(spans ? "spanning" : "one output");
    CopiesRun run(spans, monitors);
    Json told;
    run.choose("all", 2);
    run.then([&] {
      told = run.last_screens();
      run.platform.windows[kOverlayLabel].desktop.screens_changed();
    });
    run.run();
    EXPECT_FALSE(run.alive("overlay-2"));
    EXPECT_EQ(run.platform.windows.count("overlay-2"), 0u);
    EXPECT_EQ(told["copies"], Json::array());
    EXPECT_EQ(told["screens"].size(), monitors.size());
  }
}

}  // namespace
}  // namespace velumetra::shell
