// Where the overlay goes for the screens it is to cover, where each screen lies in it as its
// page measures, and where it may wait off them all: monitors of different sizes, left of or
// above the primary, at scale 2.
#include <gtest/gtest.h>

#include "shell/screen_layout.hpp"

namespace {

using velumetra::runtime::Monitor;
using velumetra::shell::lay_out_screens;
using velumetra::shell::parse_screen_choice;
using velumetra::shell::ScreenArea;
using velumetra::shell::ScreenChoice;

struct Case {
  const char* name;
  ScreenChoice choice;
  std::vector<Monitor> monitors;  // the primary first
  // Whether one frame can stretch over several monitors. When it cannot, the frame takes the first
  // monitor, and under `all` the others get copies.
  bool spans;
  // Position and size are in the same units as the monitors, before any division by scale.
  velumetra::runtime::Point position;
  velumetra::runtime::Size size;
  ScreenChoice covers;
  // Measured from the frame's own corner and divided by the monitor's scale, so the first screen
  // need not lie at 0,0.
  std::vector<ScreenArea> screens;
  std::vector<velumetra::runtime::Point> copies = {};  // where each copy's monitor lies
};

// The comparisons are strict, so areas that only share an edge do not overlap: a window at x 1280
// may stand beside a monitor that ends there.
bool overlaps(velumetra::runtime::Point at, velumetra::runtime::Size size, const Monitor& monitor) {
  return at.x < monitor.position.x + monitor.size.width && monitor.position.x < at.x + size.width &&
         at.y < monitor.position.y + monitor.size.height && monitor.position.y < at.y + size.height;
}

// The position is enough to tell the monitors apart, as no two within a case share one.
std::vector<velumetra::runtime::Point> positions(const std::vector<Monitor>& monitors) {
  std::vector<velumetra::runtime::Point> found;
  for (const auto& monitor : monitors) found.push_back(monitor.position);
  return found;
}

TEST(ScreenLayout, CoversThePrimaryOrTheBoxOfEveryMonitorAndWaitsOffThemAll) {
  const Monitor laptop{{0, 0}, {1280, 800}, 1};
  const Monitor right{{1280, 0}, {1024, 768}, 1};
  // With the laptop this gives a box from -1280,0 to 1280,1224, as this monitor ends at 200 +
  // 1024. Seen from that corner, the laptop lies at 1280,0 and this one at 0,200.
  const Monitor left_lower{{-1280, 200}, {1280, 1024}, 1};
  const Monitor retina{{0, 0}, {2560, 1600}, 2};
  // Stacked under the retina monitor, the box is as wide as the wider one, 3840, and 1600 + 2160 =
  // 3760 high. Halved for the page, this screen starts at 0,800 and measures 1920 by 1080.
  const Monitor below_retina{{0, 1600}, {3840, 2160}, 2};
  const Case cases[] = {
      {"primary of two",
       ScreenChoice::primary,
       {laptop, right},
       true,
       {0, 0},
       {1280, 800},
       ScreenChoice::primary,
       {{0, 0, 1280, 800}}},
      {"all, side by side, different sizes",
       ScreenChoice::all,
       {laptop, right},
       true,
       {0, 0},
       {2304, 800},
       ScreenChoice::all,
       {{0, 0, 1280, 800}, {1280, 0, 1024, 768}}},
      {"all, the second left of the primary and lower",
       ScreenChoice::all,
       {laptop, left_lower},
       true,
       {-1280, 0},
       {2560, 1224},
       ScreenChoice::all,
       {{1280, 0, 1280, 800}, {0, 200, 1280, 1024}}},
      {"all, stacked, at scale 2",
       ScreenChoice::all,
       {retina, below_retina},
       true,
       {0, 0},
       {3840, 3760},
       ScreenChoice::all,
       {{0, 0, 1280, 800}, {0, 800, 1920, 1080}}},
      {"all of one monitor",
       ScreenChoice::all,
       {right},
       true,
       {1280, 0},
       {1024, 768},
       ScreenChoice::all,
       {{0, 0, 1024, 768}}},
      {"all, but the frame lies on one output: the other monitor gets a copy",
       ScreenChoice::all,
       {laptop, right},
       false,
       {0, 0},
       {1280, 800},
       ScreenChoice::all,
       {{0, 0, 1280, 800}},
       {{1280, 0}}},
      {"all of three outputs, the primary right of the others",
       ScreenChoice::all,
       {right, laptop, left_lower},
       false,
       {1280, 0},
       {1024, 768},
       ScreenChoice::all,
       {{0, 0, 1024, 768}},
       {{0, 0}, {-1280, 200}}},
      {"primary of two outputs: no copies",
       ScreenChoice::primary,
       {laptop, right},
       false,
       {0, 0},
       {1280, 800},
       ScreenChoice::primary,
       {{0, 0, 1280, 800}}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto layout = lay_out_screens(test.choice, test.monitors, test.spans);
    // Ends the test before an empty layout is read.
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->position.x, test.position.x);
    EXPECT_EQ(layout->position.y, test.position.y);
    EXPECT_EQ(layout->size.width, test.size.width);
    EXPECT_EQ(layout->size.height, test.size.height);
    EXPECT_EQ(layout->covers, test.covers);
    EXPECT_EQ(layout->screens, test.screens);
    // Checked against every monitor of the case, not just the covered ones: with `primary` of two,
    // a frame waiting on the second monitor would still be seen there.
    for (const auto& monitor : test.monitors) {
      EXPECT_FALSE(overlaps(layout->aside, layout->size, monitor))
          << "waiting at " << layout->aside.x << "," << layout->aside.y
          << " it lies on the monitor at " << monitor.position.x << "," << monitor.position.y;
    }
    const auto copies = positions(layout->copies);
    // The counts must agree before both lists are indexed together. For the cases that name no
    // copies, this also checks that none are made. The order counts too: copies follow the order
    // of the monitors.
    ASSERT_EQ(copies.size(), test.copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
      EXPECT_EQ(copies[i].x, test.copies[i].x);
      EXPECT_EQ(copies[i].y, test.copies[i].y);
    }
  }
  // Without a monitor there is nothing to cover, so no layout comes back instead of an empty one.
  EXPECT_FALSE(lay_out_screens(ScreenChoice::all, {}, true).has_value());
}

TEST(ScreenLayout, ReadsOnlyTheTwoChoices) {
  EXPECT_EQ(parse_screen_choice("primary"), ScreenChoice::primary);
  EXPECT_EQ(parse_screen_choice("all"), ScreenChoice::all);
  // The text must match exactly: another case, a leading space or a list of choices is not read as
  // the nearest choice.
  for (const char* text : {"", "All", " all", "both", "primary,all", "secondary"}) {
    // The quotes keep the empty text and the leading space visible in a failure message.
    EXPECT_FALSE(parse_screen_choice(text).has_value()) << '"' << text << '"';
  }
}

}  // namespace
