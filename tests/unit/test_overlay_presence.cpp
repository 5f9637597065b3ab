// Where clicks cannot pass through the overlay (XWayland), it waits beside the screens and lies on
// them only while its page flashes, as the page asks around each flash; elsewhere it never leaves
// them. Played on the core's in-memory platform: the overlay's moves, and what its page is told.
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
using runtime::Point;
using test::MemoryPlatform;
using test::overlay_only;

const Monitor kLaptop{{0, 0}, {1280, 800}, 1};
const Monitor kWide{{0, 0}, {1920, 1080}, 1};

struct Case {
  const char* name;
  bool lets_clicks_through;
  // Each move of the overlay: at start-up (placed, then followed), after two orders to enter,
  // after the screens changed while it lay on them, after the order to leave.
  std::vector<Point> moves;
};

std::vector<std::pair<int, int>> pairs(const std::vector<Point>& points) {
  std::vector<std::pair<int, int>> found;
  for (const auto& point : points) found.emplace_back(point.x, point.y);
  return found;
}

TEST(OverlayPresence, WaitsBesideTheScreensBetweenFlashesOnlyWhereClicksCannotPassThrough) {
  const Case cases[] = {
      {"XWayland: beside the screens, on them from the order to enter to the order to leave",
       false,
       {{-1344, 0}, {-1344, 0}, {0, 0}, {0, 0}, {-1984, 0}}},
      {"an X server or the layer shell: always on its screens, the orders change nothing",
       true,
       {{0, 0}, {0, 0}, {0, 0}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    MemoryPlatform platform;
    auto& overlay = platform.windows[kOverlayLabel];
    overlay.lets_clicks_through = test.lets_clicks_through;
    overlay.monitors = {kLaptop};
    const auto order = [&](const char* command, Json args, std::size_t answered) {
      platform.during_loop([&, command, args] { platform.call(kOverlayLabel, command, args); });
      platform.during_loop_until([&, answered] { return overlay.answers.size() == answered; });
    };
    order("event.listen", {{"event", kScreensEvent}, {"callback", 7}}, 1);
    order("overlay.enter_screens", Json::object(), 2);
    order("overlay.enter_screens", Json::object(), 3);
    platform.during_loop([&] {
      overlay.monitors = {kWide};
      overlay.desktop.screens_changed();
    });
    order("overlay.leave_screens", Json::object(), 4);
    runtime::Application* app = nullptr;
    platform.during_loop([&] { app->exit(0); });

    runtime::Builder builder;
    builder.setup([&app](runtime::Application& application) {
      app = &application;
      if (auto placed = place_overlay(application); !placed) return placed;
      return follow_desktop(application);
    });
    auto status = builder.run(platform, overlay_only(), permission_grant());
    ASSERT_TRUE(status) << status.error().message;

    EXPECT_EQ(pairs(overlay.moves), pairs(test.moves));
    EXPECT_EQ(std::vector<std::string>(overlay.answers.begin() + 1, overlay.answers.end()),
              (std::vector<std::string>{"null", "null", "null"}));
    EXPECT_TRUE(overlay.shown && overlay.passes_clicks);
    ASSERT_FALSE(overlay.deliveries.empty());
    const auto told = overlay.deliveries.back().second["payload"];
    EXPECT_EQ(told["leavesScreens"], !test.lets_clicks_through);
    EXPECT_EQ(told["screens"],
              Json::array({{{"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}}}));
  }
}

}  // namespace
}  // namespace velumetra::shell
