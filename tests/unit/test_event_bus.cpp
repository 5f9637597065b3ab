// Where an emitted event goes: by label, by name, and never to a listener that
// left or to a page that navigated away.
#include <gtest/gtest.h>

#include "runtime/core/event_bus.hpp"

namespace {

using velumetra::runtime::Delivery;
using velumetra::runtime::EventBus;
using velumetra::runtime::Json;

// Reduces deliveries to pairs of window label and callback, in delivery order, so that one
// comparison checks who gets an event, how often and in what order. The data is left out and
// checked separately.
std::vector<std::pair<std::string, std::uint32_t>> targets(
    const std::vector<Delivery>& deliveries) {
  std::vector<std::pair<std::string, std::uint32_t>> out;
  for (const auto& delivery : deliveries)
    out.emplace_back(delivery.window_label, delivery.callback);
  return out;
}

// Label and event name must both match: callback 2 shares the label and callback 3 shares the
// name, yet callback 1 alone is reached.
TEST(EventBus, EmitToReachesOnlyThatLabelsListenersOfThatEvent) {
  EventBus bus;
  bus.listen("overlay", "vel-config", 1);
  bus.listen("overlay", "vel-start", 2);
  bus.listen("main", "vel-config", 3);
  const auto deliveries = bus.emit_to("overlay", "vel-config", Json{{"fontSize", 40}});
  ASSERT_EQ(targets(deliveries),
            (std::vector<std::pair<std::string, std::uint32_t>>{{"overlay", 1}}));
  EXPECT_EQ(deliveries[0].data["event"], "vel-config");
  EXPECT_EQ(deliveries[0].data["payload"], (Json{{"fontSize", 40}}));
  // The JSON library tells signed from unsigned integers, so an id stored as a signed number would
  // fail here.
  EXPECT_TRUE(deliveries[0].data["id"].is_number_unsigned());
  // A label without listeners gives an empty list, not an error.
  EXPECT_TRUE(bus.emit_to("nobody", "vel-config", nullptr).empty());
}

TEST(EventBus, ForgetsTheListenersOfAWindowWhosePageChanged) {
  EventBus bus;
  bus.listen("overlay", "vel-start", 1);
  bus.listen("main", "vel-start", 2);
  // Forgetting goes by label: main listens to the same event and keeps its listener.
  bus.forget_window("overlay");
  EXPECT_TRUE(bus.emit_to("overlay", "vel-start", {}).empty());
  EXPECT_EQ(targets(bus.emit_to("main", "vel-start", {})),
            (std::vector<std::pair<std::string, std::uint32_t>>{{"main", 2}}));
}

// What identifies a listener is the id that listen returns, not its callback number. Registering
// callback 1 twice therefore gives two ids and two deliveries for one emit.
TEST(EventBus, KeepsListenersDistinctEvenWithTheSameCallback) {
  EventBus bus;
  const auto first = bus.listen("overlay", "a", 1);
  const auto second = bus.listen("overlay", "a", 1);
  EXPECT_NE(first, second);
  EXPECT_EQ(bus.emit_to("overlay", "a", {}).size(), 2u);
}

TEST(EventNames, AcceptOnlyTheSafeAlphabet) {
  for (const char* name : {"vel-config", "a/b:c_d", "X9"}) {
    EXPECT_TRUE(velumetra::runtime::is_valid_event_name(name)) << name;
  }
  // The refused names cover the empty string, a space, a dot, a quote and a letter outside ASCII.
  // Slash, colon, underscore and hyphen pass in the list above.
  for (const char* name : {"", "vel config", "a.b", "x\"y", "é"}) {
    EXPECT_FALSE(velumetra::runtime::is_valid_event_name(name)) << name;
  }
}

// Names given in one retain call share one place, where the latest event among them replaces the
// earlier one. Here vel-stop is followed by vel-start, so the start alone remains, while
// vel-config has a place of its own.
TEST(EventBus, AReplacedPageGetsTheLastRetainedEventsOnceItListensAgain) {
  EventBus bus;
  bus.retain("overlay", {"vel-config"});
  bus.retain("overlay", {"vel-start", "vel-stop"});
  bus.listen("overlay", "vel-config", 1);
  (void)bus.emit_to("overlay", "vel-config", Json{{"fontSize", 40}});
  (void)bus.emit_to("overlay", "vel-config", Json{{"fontSize", 50}});
  (void)bus.emit_to("overlay", "vel-stop", {});
  (void)bus.emit_to("overlay", "vel-start", {});
  (void)bus.emit_to("overlay", "vel-flash-now", {});
  (void)bus.emit_to("main", "vel-config", Json{{"fontSize", 60}});
  // Callback 1 was listening when both configs went out, so nothing is owed to it. Having a
  // retained event is not enough for a replay.
  EXPECT_TRUE(bus.take_replay("overlay", "vel-config").empty()) << "the page was not replaced";

  // From here the retained events are owed again, because the page that received them is gone.
  bus.forget_window("overlay");
  bus.listen("overlay", "vel-stop", 7);
  EXPECT_TRUE(bus.take_replay("overlay", "vel-stop").empty()) << "the last order was a start";
  EXPECT_TRUE(bus.take_replay("overlay", "vel-flash-now").empty()) << "not retained";
  bus.listen("overlay", "vel-config", 5);
  // Of the payloads 40 and 50 the later one is handed over. The 60 went to main and must not leak
  // in, since events are retained by window label.
  const auto config = bus.take_replay("overlay", "vel-config");
  ASSERT_EQ(targets(config), (std::vector<std::pair<std::string, std::uint32_t>>{{"overlay", 5}}));
  EXPECT_EQ(config[0].data["payload"], (Json{{"fontSize", 50}}));
  bus.listen("overlay", "vel-start", 6);
  // Taking the config did not use up the start: each group is handed over separately.
  EXPECT_EQ(targets(bus.take_replay("overlay", "vel-start")).size(), 1u);
  EXPECT_TRUE(bus.take_replay("overlay", "vel-config").empty()) << "handed over once";
  EXPECT_TRUE(bus.take_replay("main", "vel-config").empty()) << "main retains nothing";
}

// Here no page is forgotten. The events are owed because nobody was listening when they were sent,
// which is the second way a replay comes about.
TEST(EventBus, APageThatListensLateGetsTheLastRetainedEventsItMissed) {
  EventBus bus;
  bus.retain("overlay", {"vel-config"});
  bus.retain("overlay", {"vel-start", "vel-stop"});
  // Sent at start, while the overlay page still loads: nobody there listens yet.
  (void)bus.emit_to("overlay", "vel-config", Json{{"fontSize", 40}});
  (void)bus.emit_to("overlay", "vel-config", Json{{"fontSize", 50}});
  (void)bus.emit_to("overlay", "vel-start", {});

  bus.listen("overlay", "vel-config", 1);
  const auto config = bus.take_replay("overlay", "vel-config");
  ASSERT_EQ(targets(config), (std::vector<std::pair<std::string, std::uint32_t>>{{"overlay", 1}}));
  EXPECT_EQ(config[0].data["payload"], (Json{{"fontSize", 50}}));
  EXPECT_TRUE(bus.take_replay("overlay", "vel-config").empty()) << "handed over once";
  bus.listen("overlay", "vel-start", 2);
  EXPECT_EQ(targets(bus.take_replay("overlay", "vel-start")).size(), 1u);

  // Once it listens, what reaches it is not handed over again; an order it does not listen to
  // yet still waits for it.
  (void)bus.emit_to("overlay", "vel-config", Json{{"fontSize", 60}});
  // Callback 3 itself never received the 60, but callback 1 did. What counts is whether the window
  // had a listener for the event at the time it was sent.
  bus.listen("overlay", "vel-config", 3);
  EXPECT_TRUE(bus.take_replay("overlay", "vel-config").empty()) << "it had it";
  (void)bus.emit_to("overlay", "vel-stop", {});
  // The page already listened to vel-start, but a listener to one name of a group does not count
  // as having heard another. The stop is therefore still owed.
  bus.listen("overlay", "vel-stop", 4);
  EXPECT_EQ(targets(bus.take_replay("overlay", "vel-stop")).size(), 1u);
}

// Payloads are merged by their top-level keys, a later value replacing an earlier one. The three
// parts give messages from the third, fontSize 50 and the color from the second. The messages list
// is replaced, not extended, so "Un" and "Deux" are gone.
TEST(EventBus, AnEventRetainedInPartsIsHandedOverWholeAsThePartsMadeIt) {
  EventBus bus;
  bus.retain_in_parts("overlay", "vel-config");
  bus.listen("overlay", "vel-config", 1);
  (void)bus.emit_to("overlay", "vel-config",
                    Json{{"messages", {"Un", "Deux"}}, {"fontSize", 40}, {"color", "#fff"}});
  (void)bus.emit_to("overlay", "vel-config", Json{{"fontSize", 50}, {"color", "#fff"}});
  (void)bus.emit_to("overlay", "vel-config", Json{{"messages", {"Trois"}}, {"fontSize", 50}});
  (void)bus.emit_to("main", "vel-config", Json{{"fontSize", 60}});

  bus.forget_window("overlay");
  bus.listen("overlay", "vel-config", 2);
  const auto whole = bus.take_replay("overlay", "vel-config");
  ASSERT_EQ(targets(whole), (std::vector<std::pair<std::string, std::uint32_t>>{{"overlay", 2}}));
  EXPECT_EQ(whole[0].data["payload"],
            (Json{{"messages", {"Trois"}}, {"fontSize", 50}, {"color", "#fff"}}));

  // A payload that is not an object replaces what is kept; an object after it starts anew.
  (void)bus.emit_to("overlay", "vel-config", Json("reset"));
  (void)bus.emit_to("overlay", "vel-config", Json{{"fontSize", 70}});
  // The color and messages of before must not return: the plain string wiped them, and the merge
  // restarted from the object with fontSize 70 alone.
  bus.forget_window("overlay");
  bus.listen("overlay", "vel-config", 3);
  EXPECT_EQ(bus.take_replay("overlay", "vel-config")[0].data["payload"], (Json{{"fontSize", 70}}));
}

// Unlike a retained event, a state is not used up when taken. Each new listener can ask for it by
// its id, and the answer is one optional delivery.
TEST(EventBus, EveryNewListenerOfAStateGetsItsLastValueAndNoOneElseDoes) {
  EventBus bus;
  bus.keep_state("overlay", "vel-full-screen");
  const auto early = bus.listen("overlay", "vel-full-screen", 1);
  EXPECT_FALSE(bus.take_state("overlay", "vel-full-screen", early)) << "nothing said yet";

  (void)bus.emit_to("overlay", "vel-full-screen", Json{{"fullScreen", true}});
  (void)bus.emit_to("overlay", "vel-full-screen", Json{{"fullScreen", false}});
  (void)bus.emit_to("main", "vel-full-screen", Json{{"fullScreen", true}});
  // A page loaded after the change, and one that replaced it, both learn the state when they
  // listen, without waiting for it to change again; only the new listener is told.
  for (std::uint32_t callback : {2u, 3u}) {
    // Forgetting the window drops its listeners but not the state, so both rounds of the loop
    // receive the last value, false.
    bus.forget_window("overlay");
    const auto id = bus.listen("overlay", "vel-full-screen", callback);
    const auto state = bus.take_state("overlay", "vel-full-screen", id);
    ASSERT_TRUE(state);
    EXPECT_EQ(targets({*state}),
              (std::vector<std::pair<std::string, std::uint32_t>>{{"overlay", callback}}));
    EXPECT_EQ(state->data["payload"], (Json{{"fullScreen", false}}));
    // The delivery carries the id of the listener that asked, although the event was emitted
    // before that listener existed.
    EXPECT_EQ(state->data["id"], id);
  }
  const auto other = bus.listen("overlay", "vel-config", 4);
  EXPECT_FALSE(bus.take_state("overlay", "vel-config", other)) << "not a state";
  const auto elsewhere = bus.listen("main", "vel-full-screen", 5);
  EXPECT_FALSE(bus.take_state("main", "vel-full-screen", elsewhere)) << "main keeps no state";
}

// Held events form a queue, not a single last value: orders nobody heard are all handed over,
// oldest first, up to the limit kHeldOrders.
TEST(EventBus, AnOrderNobodyHeardWaitsForTheNextListenerAndIsNeverGivenTwice) {
  EventBus bus;
  bus.hold_until_heard("main", "vel-power-order");
  const auto order = [](const char* name) { return Json{{"order", name}}; };
  // Sent while the page still loads: both wait, in order; what another window or event gets
  // does not.
  (void)bus.emit_to("main", "vel-power-order", order("resume"));
  (void)bus.emit_to("main", "vel-power-order", order("test"));
  (void)bus.emit_to("overlay", "vel-power-order", order("pause"));
  (void)bus.emit_to("main", "vel-other", order("pause"));
  const auto late = bus.listen("main", "vel-power-order", 1);
  const auto first = bus.take_held("main", "vel-power-order", late);
  ASSERT_EQ(targets(first),
            (std::vector<std::pair<std::string, std::uint32_t>>{{"main", 1}, {"main", 1}}));
  EXPECT_EQ(first[0].data["payload"], order("resume"));
  EXPECT_EQ(first[1].data["payload"], order("test"));
  // The id is that of the listener taking the orders, since none was registered when they were
  // sent.
  EXPECT_EQ(first[1].data["id"], late);
  EXPECT_TRUE(bus.take_held("main", "vel-power-order", late).empty()) << "handed over once";

  // One the page heard is not kept; after the page is replaced, only what it missed meanwhile
  // waits, and a flood keeps its latest orders.
  (void)bus.emit_to("main", "vel-power-order", order("toggle"));
  bus.forget_window("main");
  // Two orders more than the queue holds, numbered from 0 to kHeldOrders + 1, so that the numbers
  // show which ones were dropped.
  for (std::size_t i = 0; i < EventBus::kHeldOrders + 2; ++i) {
    (void)bus.emit_to("main", "vel-power-order", Json{{"order", "toggle"}, {"n", i}});
  }
  const auto replaced = bus.listen("main", "vel-power-order", 2);
  const auto missed = bus.take_held("main", "vel-power-order", replaced);
  ASSERT_EQ(missed.size(), EventBus::kHeldOrders);
  // The oldest two, 0 and 1, made room, so the queue runs from 2 to kHeldOrders + 1.
  EXPECT_EQ(missed.front().data["payload"]["n"], 2);
  EXPECT_EQ(missed.back().data["payload"]["n"], EventBus::kHeldOrders + 1);
  // The pause sent to overlay above had no listener either, but holding was asked for main alone,
  // so it was not kept.
  const auto stranger = bus.listen("overlay", "vel-power-order", 3);
  EXPECT_TRUE(bus.take_held("overlay", "vel-power-order", stranger).empty()) << "none held there";
}

}  // namespace
