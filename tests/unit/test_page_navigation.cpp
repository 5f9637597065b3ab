// Where a window may go, and how often a crashed page comes back.
#include <gtest/gtest.h>

#include "runtime/core/page_navigation.hpp"
#include "runtime/core/restart_budget.hpp"

namespace {

using velumetra::runtime::judge_navigation;
using velumetra::runtime::NavigationRule;
using velumetra::runtime::RestartBudget;

// The rule depends on both addresses: the same index page is allowed in the window that owns it,
// but only in a frame of the overlay's window.
TEST(PageNavigation, EachWindowKeepsItsOwnPage) {
  struct Case {
    const char* own;
    const char* requested;
    NavigationRule rule;
  };
  const Case cases[] = {
      {"velumetra://app/index.html", "velumetra://app/index.html", NavigationRule::allow},
      {"velumetra://app/index.html", "velumetra://app/index.html#top", NavigationRule::allow},
      {"velumetra://app/index.html", "velumetra://app/index.html?x=1", NavigationRule::allow},
      {"velumetra://app/overlay.html", "velumetra://app/index.html",
       NavigationRule::allow_in_frame_only},
      {"velumetra://app/overlay.html", "velumetra://app/", NavigationRule::allow_in_frame_only},
      {"velumetra://app/index.html", "velumetra://app/index.html.evil",
       NavigationRule::allow_in_frame_only},
      {"velumetra://app/index.html", "about:blank", NavigationRule::blank_in_frame_only},
      {"velumetra://app/index.html", "about:blank#x", NavigationRule::blank_in_frame_only},
      {"velumetra://app/index.html", "about:srcdoc", NavigationRule::refuse},
      {"velumetra://app/index.html", "velumetra://other/index.html", NavigationRule::refuse},
      {"velumetra://app/index.html", "https://example.org/", NavigationRule::refuse},
      {"velumetra://app/index.html", "file:///etc/hostname", NavigationRule::refuse},
      {"velumetra://app/index.html", "data:text/html,x", NavigationRule::refuse},
      // Before the first load a window has no page of its own to return to.
      {"", "velumetra://app/index.html", NavigationRule::allow_in_frame_only},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.own) + " -> " + c.requested);
    EXPECT_EQ(judge_navigation(c.own, c.requested), c.rule);
  }
}

TEST(RestartBudget, AllowsAFewRestartsPerSpellAndRecovers) {
  using namespace std::chrono_literals;
  // At most three restarts within any sixty seconds, counted back from the moment of asking.
  RestartBudget budget(3, 60s);
  // The times are handed in, so the test covers a minute without sleeping or reading a clock.
  const RestartBudget::Clock::time_point start{};
  EXPECT_TRUE(budget.take(start));
  EXPECT_TRUE(budget.take(start + 1s));
  EXPECT_TRUE(budget.take(start + 2s));
  EXPECT_FALSE(budget.take(start + 3s)) << "a fourth crash within the minute";
  EXPECT_FALSE(budget.take(start + 59s));
  // At 60s the restart at 0s is exactly a minute old and no longer counts, which leaves those at
  // 1s and 2s. The refusals at 3s and 59s must not count either, or the budget would still be
  // spent.
  EXPECT_TRUE(budget.take(start + 60s)) << "the first restart has left the window";
}

}  // namespace
