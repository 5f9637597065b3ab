// The application as the core runs it, on a platform held in memory: the start-up sequence and
// its failures, one program per display, the windows made from the configuration, calls, events
// and file dialogs between the pages and the native side, a lost page loaded again within its
// budget, and the quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "runtime/core/application.hpp"
#include "runtime/core/one_instance.hpp"
#include "tests/unit/support/memory_platform.hpp"

namespace velumetra::runtime {
namespace {

using namespace std::chrono_literals;
using test::MemoryPlatform;

// Logs its configuration into the platform's log, so its place among the platform's steps shows.
class LoggingService : public Service {
 public:
  // The log and the flag are held by reference, so both must outlive the service. An empty refusal
  // means that configure accepts.
  LoggingService(std::vector<std::string>& log, std::atomic<bool>& stubborn_started,
                 std::string refusal = {})
      : log_(log), stubborn_started_(stubborn_started), refusal_(std::move(refusal)) {}

  Result<void> configure(const ServiceConfig& config) override {
    // The line is logged before the refusal is looked at, so a refused service still leaves its
    // place in the log. Each name follows a space: one variable ENGINE_SETTING gives "configure
    // service: ENGINE_SETTING".
    std::string line = "configure service:";
    for (const auto& name : config.platform_environment) line += " " + name;
    log_.push_back(line);
    if (!refusal_.empty()) return fail(refusal_);
    return success();
  }
  void register_commands(CommandRegistry& registry) override {
    // Gives its arguments back as the answer, so a call with said = 1 is answered {"said":1},
    // which tells the tests which call an answer belongs to.
    registry.add({"svc.echo", CommandThread::queue,
                  [](const Json& args, CallContext&) -> Result<Json> { return args; }});
    // Ignores its cancellation: quit must not wait for it.
    registry.add(
        {"svc.stubborn", CommandThread::queue, [this](const Json&, CallContext&) -> Result<Json> {
           // Raised before the sleep, so a test that waits for the flag knows the command is
           // already running on its thread when it asks for the quit.
           stubborn_started_ = true;
           std::this_thread::sleep_for(5s);
           return Json();
         }});
  }
  std::vector<std::string_view> page_scripts() const override { return {"/* service script */"}; }

 private:
  std::vector<std::string>& log_;
  std::atomic<bool>& stubborn_started_;
  std::string refusal_;
};

WindowDefinition window_named(std::string label, std::string page, bool visible = true) {
  WindowDefinition definition;
  definition.label = std::move(label);
  definition.page = std::move(page);
  definition.visible = visible;
  return definition;
}

// One pixel of four bytes, matching the 1 by 1 size given with it in two_windows.
const std::uint8_t kIconPixels[4] = {1, 2, 3, 4};

// The usual configuration of these tests: three definitions, of which two become windows at start.
// One page is written with a leading slash and one without, and both must load from the same root.
AppContext two_windows() {
  AppContext context;
  context.identity.product_name = "Velumetra";
  context.identity.identifier = "org.example.flashes";
  context.identity.version = SemanticVersion::parse("1.2.3").value();
  auto later = window_named("later", "later.html");
  // Leaves the definition in the configuration without making a window, so a test can check that
  // it is absent after the start.
  later.create_at_start = false;
  context.windows = {window_named("main", "index.html"),
                     window_named("overlay", "/overlay.html", false), later};
  context.default_window_icon = RgbaImage{kIconPixels, 1, 1};
  return context;
}

// Covers more than the default run has: the window "later" exists only once a test opens it, and
// "app.pick" only once a test adds that command. A new window label or command used by a test has
// to be added here too.
PermissionGrant grant() {
  return PermissionGrant({"main", "overlay", "later"},
                         {"event.listen", "event.emit_to", "app.pick", "svc.echo", "svc.stubborn"},
                         {});
}

// Finds the first line equal to the one asked for. A missing line fails the test but does not stop
// it, and the result is then the log's size, so an order check with the missing line on its right
// could still pass; the failure above it is the one to read.
std::size_t position(const std::vector<std::string>& log, const std::string& line) {
  const auto found = std::find(log.begin(), log.end(), line);
  EXPECT_NE(found, log.end()) << "never happened: " << line;
  return static_cast<std::size_t>(found - log.begin());
}

// One run of the application with all it needs. The platform is declared before the builder, so it
// is destroyed after it, since the builder's service writes into the platform's log. Hooks and
// loop steps capture this object by address, so it has to stay where it was made.
struct AppRun {
  MemoryPlatform platform;
  Builder builder;
  // Empty until run() has returned, which lets status() tell a run that never happened from one
  // that failed.
  std::optional<Result<int>> outcome;
  std::atomic<bool> stubborn_started = false;

  explicit AppRun(std::string refusal = {}) {
    builder.service(
        std::make_unique<LoggingService>(platform.log, stubborn_started, std::move(refusal)));
  }
  // Blocks until the run is over, so hooks, platform settings and loop steps must be in place
  // before it is called.
  AppRun& start(AppContext context = two_windows()) {
    outcome = builder.run(platform, std::move(context), grant());
    return *this;
  }
  // Gives -1 for a run that failed or never happened, after reporting the error's message, so
  // comparing it with an expected exit status fails with the cause in the output.
  int status() const {
    EXPECT_TRUE(outcome && outcome->ok()) << (outcome ? outcome->error().message : "not run");
    return outcome && outcome->ok() ? outcome->value() : -1;
  }
  // A label that was never made throws here instead of adding an empty record. The record outlives
  // its window, so tests read it after the run, and a window opened again under the same label
  // adds to the same record.
  test::WindowRecord& window(const std::string& label) { return platform.windows.at(label); }
  // The running application, for a test that acts on it from inside the loop.
  Application*& remember_application() {
    // The hook fills the member during start-up, and the caller gets a reference to that member,
    // not its present value. Bind it as Application*&: a plain copy taken before start() would
    // stay null.
    builder.setup([this](Application& app) {
      application = &app;
      return success();
    });
    return application;
  }

 private:
  Application* application = nullptr;
};

// --- Start-up -----------------------------------------------------------------------------------

TEST(ApplicationStartUp, ThePlatformPreparesTheProcessBeforeAnyServiceOrTheDisplayStarts) {
  AppRun run;
  // Two hooks, to show that they run in the order they were added.
  run.builder
      .setup([&run](Application&) {
        run.platform.log.push_back("setup");
        return success();
      })
      .setup([&run](Application&) {
        run.platform.log.push_back("second setup");
        return success();
      });
  // Without a step that ends the loop, start() would not come back.
  run.platform.during_loop([&run] { run.platform.end_request(); });
  run.start();

  EXPECT_EQ(run.status(), 0);
  const auto& log = run.platform.log;
  // Checked as the very first line, not just as earlier than some other: nothing the log records
  // may come before it.
  EXPECT_EQ(log.front(), "prepare process");
  // The service is told which variables the platform set for itself.
  EXPECT_LT(position(log, "prepare process"), position(log, "configure service: ENGINE_SETTING"));
  EXPECT_LT(position(log, "configure service: ENGINE_SETTING"), position(log, "open display"));
  EXPECT_LT(position(log, "open display"), position(log, "start web engine"));
  // Windows made at start exist by the time the first hook runs, so hooks may look them up by
  // label.
  EXPECT_LT(position(log, "create window overlay"), position(log, "setup"));
  EXPECT_LT(position(log, "setup"), position(log, "second setup"));
  EXPECT_LT(position(log, "second setup"), position(log, "run loop"));
}

// Each row breaks one step of the start-up. The expected text shows how far it came: failures up
// to the opening of the display begin with "error while running the application", those in making
// the windows or in a hook with "Failed to setup app".
TEST(ApplicationStartUp, EachFailureEndsTheStartUpWithItsLineAndTheLoopNeverRuns) {
  struct Case {
    const char* name;
    std::string refusal;
    std::string display_failure;
    bool duplicate_label;
    bool setup_fails;
    std::string expected;
    bool display_opened;
  };
  // display_opened is about the attempt: "open display" is logged even in the row where opening
  // fails, so only the refused service, which comes earlier, expects none.
  const Case cases[] = {
      {"service refuses", "the endpoint must be https", "", false, false,
       "error while running the application: the endpoint must be https", false},
      {"no display", "", "cannot open an X11 display: DISPLAY is not set", false, false,
       "error while running the application: cannot open an X11 display: DISPLAY is not set", true},
      {"two windows share a label", "", "", true, false,
       "Failed to setup app: two windows are labelled main", true},
      {"setup fails", "", "", false, true, "Failed to setup app: no tray host", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppRun run(c.refusal);
    run.platform.display_failure = c.display_failure;
    if (c.setup_fails)
      run.builder.setup([](Application&) { return Result<void>(fail("no tray host")); });
    // Added after the failing hook, so it also shows that one failed hook keeps the next from
    // running. In the other rows the start-up ends before any hook.
    run.builder.setup([&run](Application&) {
      run.platform.log.push_back("later setup");
      return success();
    });
    auto context = two_windows();
    // The third definition already has a label of its own, so this fourth one, labelled main, is
    // the only clash.
    if (c.duplicate_label) context.windows.push_back(window_named("main", "again.html"));
    run.start(std::move(context));

    ASSERT_TRUE(run.outcome && !run.outcome->ok());
    EXPECT_EQ(run.outcome->error().message, c.expected);
    EXPECT_FALSE(run.platform.loop_ran);
    const auto& log = run.platform.log;
    // The count is compared exactly, so a second attempt to open the display would fail as well as
    // a missing one.
    EXPECT_EQ(std::count(log.begin(), log.end(), "open display"), c.display_opened ? 1 : 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "later setup"), 0);
  }
}

// --- One program per display -------------------------------------------------------------------

TEST(ApplicationOneInstance, AStartOnADisplayAnotherHoldsAsksItToShowAndEndsWithoutOpeningIt) {
  AppRun run;
  // Makes the claim find another holder, which is a normal outcome and not an error: the run below
  // ends with status 0.
  run.platform.claim.held_elsewhere = true;
  bool setup_ran = false;
  run.builder.setup([&setup_ran](Application&) {
    setup_ran = true;
    return success();
  });
  run.start();

  EXPECT_EQ(run.status(), 0);
  EXPECT_TRUE(run.platform.claim.holder_asked);
  // The display's own name, claimed after the platform chose the display and before any opens.
  EXPECT_EQ(run.platform.claim.name, "org.example.flashes.x11_7");
  const auto& log = run.platform.log;
  EXPECT_LT(position(log, "choose display"), position(log, "claim org.example.flashes.x11_7"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "open display"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "start web engine"), 0);
  EXPECT_FALSE(setup_ran);
  EXPECT_FALSE(run.platform.loop_ran);
}

// Unlike a name held by another program, a claim that fails outright is an error of the start-up,
// so the run ends with a message instead of status 0.
TEST(ApplicationOneInstance, AClaimTheBusCannotSettleEndsTheStartUpBeforeTheDisplayOpens) {
  AppRun run;
  run.platform.claim.failure = "the holder does not answer";
  run.start();

  ASSERT_TRUE(run.outcome && !run.outcome->ok());
  EXPECT_EQ(run.outcome->error().message,
            "error while running the application: the holder does not answer");
  const auto& log = run.platform.log;
  EXPECT_EQ(std::count(log.begin(), log.end(), "open display"), 0);
  EXPECT_FALSE(run.platform.loop_ran);
}

TEST(ApplicationOneInstance, TheHolderHandsEachLaterStartToTheHookAndGivesTheNameBackAtLoopEnd) {
  AppRun run;
  auto& platform = run.platform;
  // Starts as true so that the check below also fails if the hook never runs.
  bool connected_at_setup = true;
  std::vector<Application*> later_starts;
  run.builder.setup([&](Application&) {
    // The platform's callback is empty until the application connects to the claim, so its truth
    // value tells whether that has happened yet.
    connected_at_setup = static_cast<bool>(platform.claim.asked_to_show);
    return success();
  });
  run.builder.on_another_start([&](Application& app) { later_starts.push_back(&app); });
  Application* during_loop = nullptr;
  platform.during_loop([&] {
    ASSERT_TRUE(platform.claim.asked_to_show);
    platform.claim.asked_to_show();
    platform.claim.asked_to_show();
    // Read right after the two calls, still inside the same loop step, so it is only set if the
    // hook runs at once and not in some later step.
    during_loop = later_starts.empty() ? nullptr : later_starts.front();
    platform.end_request();
  });
  run.start();
  ASSERT_EQ(run.status(), 0);

  EXPECT_FALSE(connected_at_setup) << "the hook may use only what setup made";
  ASSERT_EQ(later_starts.size(), 2u);
  EXPECT_NE(during_loop, nullptr);
  EXPECT_EQ(later_starts[0], later_starts[1]);
  EXPECT_FALSE(platform.claim.holder_asked);
  const auto& log = platform.log;
  // The earlier of the two, so being before it means being before both windows, whichever goes
  // first.
  const auto first_window_gone =
      std::min(position(log, "window gone main"), position(log, "window gone overlay"));
  EXPECT_LT(position(log, "run loop"), position(log, "claim released"));
  // The name is given back while the windows still stand, so no later start is handed to a program
  // that is already taking them down.
  EXPECT_LT(position(log, "claim released"), first_window_gone);
}

TEST(ApplicationOneInstance, AStartWithARequestHandsItToTheHolderInsteadOfAskingItToShow) {
  AppRun run;
  run.platform.claim.held_elsewhere = true;
  run.builder.hand_over("toggle");
  run.start();

  EXPECT_EQ(run.status(), 0);
  // Compared as a whole list, so the request must arrive exactly once and unchanged.
  EXPECT_EQ(run.platform.claim.handed, std::vector<std::string>{"toggle"});
  EXPECT_FALSE(run.platform.claim.holder_asked);
  EXPECT_EQ(std::count(run.platform.log.begin(), run.platform.log.end(), "open display"), 0);
}

TEST(ApplicationOneInstance, TheHolderRunsEachLaterStartsRequestAndItsOwnIsNotHandedToItself) {
  AppRun run;
  auto& platform = run.platform;
  std::vector<std::string> requests;
  int shown = 0;
  bool connected_at_setup = true;
  // This start's own request. It wins the claim, so "resume" must turn up neither in its own
  // request hook nor among what was handed to a holder.
  run.builder.hand_over("resume");
  run.builder.setup([&](Application&) {
    connected_at_setup = static_cast<bool>(platform.claim.requested);
    return success();
  });
  // Counts requests to show, which have a hook of their own; the two requests below must leave it
  // at 0.
  run.builder.on_another_start([&](Application&) { ++shown; });
  run.builder.on_request(
      [&](Application&, const std::string& request) { requests.push_back(request); });
  platform.during_loop([&] {
    ASSERT_TRUE(platform.claim.requested);
    platform.claim.requested("pause");
    platform.claim.requested("test");
    platform.end_request();
  });
  run.start();
  ASSERT_EQ(run.status(), 0);

  EXPECT_FALSE(connected_at_setup) << "the hook may use only what setup made";
  // The whole list in order: "pause" then "test", without "resume".
  EXPECT_EQ(requests, (std::vector<std::string>{"pause", "test"}));
  EXPECT_EQ(shown, 0) << "a request is not a request to show";
  EXPECT_TRUE(platform.claim.handed.empty()) << "this start holds the display";
}

TEST(ApplicationOneInstance, AStartThatWillNotRunAsksTheHolderOfItsDisplaysName) {
  // The return value only reports whether a holder was there; the name asked for is the same in
  // both cases.
  for (const bool holder_runs : {true, false}) {
    SCOPED_TRACE(holder_runs ? "a program runs" : "none runs");
    MemoryPlatform platform;
    // The claimed name is the identifier, a dot, the display's kind, an underscore and the
    // display's name with its dash turned into an underscore: wayland and "wayland-1" give
    // "org.example.flashes.wayland_wayland_1".
    platform.display = {DisplayKind::wayland, "wayland-1"};
    platform.holder_runs = holder_runs;

    EXPECT_EQ(show_running_instance(platform, "org.example.flashes"), holder_runs);
    EXPECT_EQ(hand_to_running_instance(platform, "org.example.flashes", "pause"), holder_runs);
    // The platform records both kinds of asking in one list: the plain name for a request to show,
    // the name and then the request for a handed one.
    EXPECT_EQ(platform.asked_to_show,
              (std::vector<std::string>{"org.example.flashes.wayland_wayland_1",
                                        "org.example.flashes.wayland_wayland_1 pause"}));
    EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "open display"), 0);
  }
}

// --- Windows ------------------------------------------------------------------------------------

TEST(ApplicationWindows, TheConfiguredWindowsAreMadeInOrderEachOnItsOwnPage) {
  AppRun run;
  run.platform.during_loop([&run] { run.platform.end_request(); });
  run.start();
  ASSERT_EQ(run.status(), 0);

  const auto& log = run.platform.log;
  EXPECT_LT(position(log, "create window main"), position(log, "create window overlay"));
  // Looked up with count, because window() throws for a label that was never made.
  EXPECT_EQ(run.platform.windows.count("later"), 0u) << "not created at start";

  auto& main = run.window("main");
  auto& overlay = run.window("overlay");
  EXPECT_EQ(main.loads, std::vector<std::string>{"velumetra://app/index.html"});
  EXPECT_EQ(overlay.loads, std::vector<std::string>{"velumetra://app/overlay.html"});
  // Both flags are checked, so a window that was opened one way and then the other would not pass.
  EXPECT_TRUE(main.opened_visible && !main.opened_hidden);
  EXPECT_TRUE(overlay.opened_hidden && !overlay.opened_visible);
  EXPECT_TRUE(main.icon_set && overlay.icon_set);
  // One web process for every window: the first view's.
  EXPECT_FALSE(main.shared_a_process);
  EXPECT_TRUE(overlay.shared_a_process);
  // Distinct views, one token for every page, the services' scripts injected.
  EXPECT_NE(main.options.id, overlay.options.id);
  EXPECT_FALSE(main.options.bridge_token.empty());
  EXPECT_EQ(main.options.bridge_token, overlay.options.bridge_token);
  EXPECT_EQ(main.options.page_scripts, std::vector<std::string_view>{"/* service script */"});
}

TEST(ApplicationWindows, AWindowOpenedLaterLoadsItsPageAndClosedTakesItsViewAndListenersWithIt) {
  AppRun run;
  auto& platform = run.platform;
  std::vector<std::string> refusals;
  // A reference, since the pointer is still null here and is filled in by the setup hook.
  Application*& application = run.remember_application();
  // Label and page are changed separately: this window shows the overlay's page under the label
  // "later", which grant() already allows.
  auto copy = window_named("overlay", "/overlay.html", false);
  copy.label = "later";  // granted below as a window of its own
  platform.during_loop([&] {
    ASSERT_TRUE(application->open_window(copy));
    // One label, one window: neither a second copy nor a window made at start.
    for (const char* label : {"later", "main"}) {
      // Only the label differs from a definition that was just accepted, so the label alone is the
      // reason for the refusal.
      auto again = copy;
      again.label = label;
      auto refused = application->open_window(again);
      refusals.push_back(refused ? "opened" : refused.error().message);
    }
    platform.call("later", "event.listen", {{"event", "flash"}, {"callback", 31}});
  });
  // The listen command is answered from its queue, not within the call. An event sent before this
  // answer could find no listener yet.
  platform.during_loop_until([&] { return run.window("later").answers.size() == 1; });
  platform.during_loop([&] {
    // The one event that must arrive: the window is open and its page listens.
    application->emit_to("later", "flash", Json{{"n", 1}});
    // A call whose answer can only come once the window has gone.
    platform.call("later", "svc.echo", {{"said", 1}});
    application->close_window("later");
    // Closing a label that has no window must pass without effect.
    application->close_window("never-there");
    EXPECT_EQ(application->window("later"), nullptr);
    // Sent while no window has the label, so it is dropped and not kept for the window opened
    // next.
    application->emit_to("later", "flash", Json{{"n", 2}});
    // Opened again under the same label: a new view, with no listener of the old page.
    ASSERT_TRUE(application->open_window(copy));
    application->emit_to("later", "flash", Json{{"n", 3}});
    application->exit(0);
  });
  run.start();
  ASSERT_EQ(run.status(), 0);

  EXPECT_EQ(refusals, (std::vector<std::string>{"two windows are labelled later",
                                                "two windows are labelled main"}));
  const auto& log = platform.log;
  const auto first = std::find(log.begin(), log.end(), "create window later");
  // Each search begins where the last one ended, so the log must hold create, gone and create in
  // that order. position() would not do, as it finds only the first "create window later".
  const auto gone = std::find(first, log.end(), "window gone later");
  ASSERT_NE(gone, log.end());
  EXPECT_NE(std::find(gone, log.end(), "create window later"), log.end()) << "opened again";
  auto& later = run.window("later");
  // Two loads, one from each of the two views, since both share one record.
  EXPECT_EQ(later.loads, std::vector<std::string>(2, "velumetra://app/overlay.html"));
  // The "1" is the answer to the listen call. The echo's answer came due after the window was
  // closed and must not show up, not even in the view opened again.
  EXPECT_EQ(later.answers, std::vector<std::string>{"1"}) << "no answer to a window gone";
  EXPECT_TRUE(later.opened_hidden && later.icon_set);
  EXPECT_TRUE(later.shared_a_process);
  ASSERT_EQ(later.deliveries.size(), 1u) << "only the emit before it closed";
  EXPECT_EQ(later.deliveries[0].second["payload"], (Json{{"n", 1}}));
}

// --- Calls and events ---------------------------------------------------------------------------

// The platform's window hears nothing once its native window is gone: each call is refused in
// front of it, under one text, and a file dialog is answered so instead of shown.
TEST(ApplicationWindows, AWindowThatIsGoneRefusesEveryCallBeforeThePlatformHearsIt) {
  AppRun run;
  // Kept from setup on, because the application no longer gives out a window once it is gone,
  // while this test needs to call one in just that state.
  Window* overlay = nullptr;
  run.builder.setup([&overlay](Application& app) {
    overlay = app.window("overlay");
    return success();
  });
  auto& platform = run.platform;
  std::vector<std::pair<std::string, Result<void>>> refused;
  std::optional<Result<FileChoice>> dialog_answer;
  platform.during_loop([&] {
    ASSERT_TRUE(overlay->move({1, 2}));  // reaches the platform while the window lives
    // Stands for the native window having been destroyed while the application's own object for it
    // still exists.
    run.window("overlay").alive = false;
    // Named calls in one table, so a refusal that is missing is reported with the method's name. A
    // new method of the window belongs here, and the count checked below goes up with it.
    const std::vector<std::pair<std::string, std::function<Result<void>()>>> calls = {
        {"move",
         [&] {
           return overlay->move({3, 4});
         }},
        {"resize",
         [&] {
           return overlay->resize({10, 10});
         }},
        {"set_ignore_cursor_events", [&] { return overlay->set_ignore_cursor_events(true); }},
        {"set_always_on_top", [&] { return overlay->set_always_on_top(true); }},
        {"show", [&] { return overlay->show(); }},
        {"hide", [&] { return overlay->hide(); }},
        {"unminimize", [&] { return overlay->unminimize(); }},
        {"set_focus", [&] { return overlay->set_focus(); }},
        {"cover_monitor", [&] { return overlay->cover_monitor(0); }},
        {"is_visible", [&]() -> Result<void> {
           // This method gives a value, so its result is reduced to success or error to fit the
           // table.
           auto visible = overlay->is_visible();
           if (!visible) return visible.error();
           return success();
         }}};
    for (const auto& [name, call] : calls) refused.emplace_back(name, call());
    // The answer must come through the callback even though no dialog is shown; a caller left
    // without one would wait for it.
    overlay->show_file_dialog({}, [&](Result<FileChoice> answer) { dialog_answer = answer; });
    platform.end_request();
  });
  run.start();
  ASSERT_EQ(run.status(), 0);

  for (const auto& [name, result] : refused) {
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().message, "the window is gone") << name;
  }
  // The loop above passes on an empty list, so the count proves that the ten calls were really
  // made.
  ASSERT_EQ(refused.size(), 10u);
  const auto& record = run.window("overlay");
  // One move is left, the {1, 2} made before the window went; the {3, 4} must not have got
  // through.
  ASSERT_EQ(record.moves.size(), 1u) << "only the move made while the window lived";
  EXPECT_EQ(record.moves[0].x, 1);
  EXPECT_TRUE(record.covered.empty());
  EXPECT_FALSE(record.shown);
  EXPECT_FALSE(record.passes_clicks);
  ASSERT_TRUE(dialog_answer && !*dialog_answer);
  EXPECT_EQ(dialog_answer->error().message, "the window is gone");
  EXPECT_TRUE(platform.dialogs.empty());
}

TEST(ApplicationRouting, CallsReachTheCommandsThroughTheGrantAndEventsReachOnlyTheirListeners) {
  AppRun run;
  auto& platform = run.platform;
  Application*& application = run.remember_application();
  platform.during_loop([&] {
    platform.call("main", "svc.echo", {{"said", 1}});
    // The same call with a wrong token, which is refused with the text used for a page of a
    // foreign origin.
    platform.call("main", "svc.echo", {}, "not-the-token");
    platform.call("main", "event.listen", {{"event", "settings"}, {"callback", 11}});
    platform.call("overlay", "event.listen", {{"event", "flash"}, {"callback", 21}});
  });
  // Three calls came from the main window, the refused one included, and each gets an answer.
  // Waiting for all three also makes sure that the listeners' registration has been dealt with
  // there.
  platform.during_loop_until([&] { return run.window("main").answers.size() == 3; });
  platform.during_loop([&] {
    application->emit_to("overlay", "flash", Json{{"n", 1}});
    application->emit_to("main", "flash", Json{{"n", 2}});  // nobody listens there
    // An event from one page to another, sent as a command of its own. Its answer is the overlay's
    // second, after that of its listen call, and the next step waits for it.
    platform.call("overlay", "event.emit_to",
                  {{"target", "main"}, {"event", "settings"}, {"payload", "dark"}});
  });
  platform.during_loop_until([&] { return run.window("overlay").answers.size() == 2; });
  platform.during_loop([&] {
    // A new page in the main window takes its listeners with it.
    run.window("main").page.new_document("velumetra://app/index.html");
    // The listener with callback 11 went with the old page, so this second "settings" event must
    // not be delivered.
    application->emit_to("main", "settings", Json("light"));
    // A status other than 0, to show that the value given to exit is the one run() returns.
    application->exit(4);
  });
  run.start();
  ASSERT_EQ(run.status(), 4);

  auto main_answers = run.window("main").answers;
  // The answers may come in another order than the calls, so they are sorted before being compared
  // by position. By first character "1" comes before "error" and that before "{".
  std::sort(main_answers.begin(), main_answers.end());
  EXPECT_EQ(main_answers[0], "1");  // the listener's id
  EXPECT_EQ(main_answers[1], "error: calls are only accepted from the application's own pages");
  EXPECT_EQ(main_answers[2], "{\"said\":1}");

  const auto& overlay = run.window("overlay").deliveries;
  ASSERT_EQ(overlay.size(), 1u);
  // 21 is the callback number the overlay's page gave when it began to listen; events are
  // delivered under it and not under the listener's id.
  EXPECT_EQ(overlay[0].first, 21u);
  EXPECT_EQ(overlay[0].second["payload"], (Json{{"n", 1}}));
  const auto& main = run.window("main").deliveries;
  ASSERT_EQ(main.size(), 1u) << "only the emit before the new page";
  EXPECT_EQ(main[0].first, 11u);
  EXPECT_EQ(main[0].second["payload"], "dark");
}

TEST(ApplicationRouting, APageAwayFromOurOriginIsRefusedAndAClosedWindowIsNoLongerThere) {
  AppRun run;
  auto& platform = run.platform;
  // Starts as a success, so the later check for a failure only holds if watch_desktop has really
  // been called and refused.
  Result<void> watched = success();
  Application*& application = run.remember_application();
  platform.during_loop([&] {
    // Moves only the page's address; the window and its label stay granted, so the refusal comes
    // from the origin.
    run.window("main").uri = "https://elsewhere.example/";
    platform.call("main", "svc.echo");
  });
  platform.during_loop_until([&] { return !run.window("main").answers.empty(); });
  platform.during_loop([&] {
    run.window("overlay").alive = false;  // destroyed by the desktop
    EXPECT_EQ(application->window("overlay"), nullptr);
    EXPECT_NE(application->window("main"), nullptr);
    // Watching a window that is gone is an error the caller sees, whereas the event sent to it in
    // the next line is dropped silently.
    watched = application->watch_desktop("overlay", {});
    application->emit_to("overlay", "flash", Json());
    // With the overlay gone, automation must be given the view of the window that is left.
    EXPECT_EQ(platform.automation_view(), &run.window("main").window->webview());
    application->exit(0);
  });
  run.start();
  ASSERT_EQ(run.status(), 0);

  EXPECT_EQ(
      run.window("main").answers,
      std::vector<std::string>{"error: calls are only accepted from the application's own pages"});
  ASSERT_FALSE(watched);
  EXPECT_EQ(watched.error().message, "no window labelled overlay");
  EXPECT_TRUE(run.window("overlay").deliveries.empty());
}

// --- File dialogs -------------------------------------------------------------------------------

// A command that asks the user for a file: the path chosen, null when dismissed.
Command pick_command() {
  // choose_file holds the command's thread until the dialog is answered. There are three ways out:
  // an error is passed on, an empty choice becomes null, and a path becomes a JSON string.
  return {"app.pick", CommandThread::queue, [](const Json&, CallContext& call) -> Result<Json> {
            FileDialogRequest request;
            request.kind = FileDialogKind::save;
            request.title = "Exporter";
            auto choice = call.choose_file(request);
            if (!choice) return choice.error();
            if (!choice.value()) return Json();
            return Json(choice.value()->string());
          }};
}

TEST(ApplicationFileDialogs, ACommandGetsTheFileChosenInADialogAboveItsPagesWindow) {
  AppRun run;
  auto& platform = run.platform;
  run.builder.setup([](Application& app) {
    // Added from a setup hook, so the command is there before the loop runs and the first page can
    // call it.
    app.add_command(pick_command());
    return success();
  });
  // One at a time: the command's calls wait in its queue.
  platform.during_loop([&] { platform.call("main", "app.pick"); });
  // The dialog is asked for from the command's thread, so it shows up some time after the call;
  // dialogs[0] may not be touched before it exists.
  platform.during_loop_until([&] { return platform.dialogs.size() == 1; });
  platform.during_loop(
      [&] { platform.dialogs[0].done(FileChoice(std::filesystem::path("/tmp/list.txt"))); });
  platform.during_loop_until([&] { return run.window("main").answers.size() == 1; });
  platform.during_loop([&] { platform.call("overlay", "app.pick"); });
  platform.during_loop_until([&] { return platform.dialogs.size() == 2; });
  // An empty choice is how a dismissed dialog is reported.
  platform.during_loop([&] { platform.dialogs[1].done(FileChoice()); });
  platform.during_loop_until([&] { return run.window("overlay").answers.size() == 1; });
  platform.during_loop([&] { platform.end_request(); });
  run.start();
  ASSERT_EQ(run.status(), 0);

  ASSERT_EQ(platform.dialogs.size(), 2u);
  // The parent follows from the window whose page made the call; the command itself names none.
  EXPECT_EQ(platform.dialogs[0].parent, "main");
  EXPECT_EQ(platform.dialogs[0].request.title, "Exporter");
  EXPECT_EQ(platform.dialogs[1].parent, "overlay");
  // Answers are recorded as JSON text, so the path appears with its quotes and a dismissed dialog
  // as the bare word null.
  EXPECT_EQ(run.window("main").answers, std::vector<std::string>{"\"/tmp/list.txt\""});
  EXPECT_EQ(run.window("overlay").answers, std::vector<std::string>{"null"});
}

// --- A lost page --------------------------------------------------------------------------------

TEST(ApplicationPages, ALostPageIsLoadedAgainThreeTimesAMinuteThenLeft) {
  AppRun run;
  auto& platform = run.platform;
  platform.during_loop([&] {
    auto& main = run.window("main");
    // Its own page again, a query or fragment aside, is not a loss.
    main.page.new_document("velumetra://app/index.html#top");
    // The first loss that counts. With the three crashes after it that makes four: this one and
    // the first two crashes are restored, the third crash is not.
    main.page.new_document("about:blank");
    for (int crash = 0; crash < 3; ++crash) main.page.process_ended("its page process crashed");
    // Happens after the main window has used up its restores, so the overlay's single reload shows
    // that the budgets are separate.
    run.window("overlay").page.process_ended("its page process crashed");
    platform.end_request();
  });
  // Capturing has to begin before the run, because the messages about lost pages are written while
  // the loop is running.
  testing::internal::CaptureStderr();
  run.start();
  // Taken before the first check that can leave the test, so the capture is ended whatever the
  // outcome.
  const auto said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(run.status(), 0);

  const std::string page = "velumetra://app/index.html";
  // The first load, then three restores; the fourth loss is left.
  EXPECT_EQ(run.window("main").loads, (std::vector<std::string>{page, page, page, page}));
  // The message gives the reason for the loss and what is done about it, so both the address it
  // left for and the reload are checked.
  EXPECT_NE(said.find("main window: it left its page for about:blank; loading its page again"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("main window: its page process crashed; its page was loaded again too "
                      "often and is left as it is"),
            std::string::npos)
      << said;
  // Each window has a budget of its own.
  EXPECT_EQ(run.window("overlay").loads.size(), 2u);
}

// --- Quit ---------------------------------------------------------------------------------------

TEST(ApplicationQuit, WhatStillRunsIsReleasedBeforeTheWindowsAndTheWindowsBeforeTheEngine) {
  AppRun run;
  auto& platform = run.platform;
  run.builder.setup([](Application& app) {
    // A refused watch fails the hook, and with it the start-up, instead of leaving the test to
    // look for a release that could never come.
    if (auto watched = app.watch_desktop("overlay", {}); !watched) return watched;
    return app.add_tray({});
  });
  platform.during_loop([&] { platform.end_request(); });
  run.start();
  ASSERT_EQ(run.status(), 0) << "a request to end from outside is a normal exit";

  const auto& log = platform.log;
  // Each of the three releases below is compared with whichever window goes first, so it must come
  // before both.
  const auto first_window_gone =
      std::min(position(log, "window gone main"), position(log, "window gone overlay"));
  EXPECT_LT(position(log, "end requests released"), first_window_gone);
  EXPECT_LT(position(log, "desktop watch of overlay released"), first_window_gone);
  EXPECT_LT(position(log, "tray released"), first_window_gone);
  // The engine has to outlast the windows, as their views run on it.
  EXPECT_LT(position(log, "window gone overlay"), position(log, "web engine stopped"));
}

TEST(ApplicationQuitDeathTest, ACallThatIgnoresItsCancellationDoesNotHoldTheProcess) {
  // In this style the child runs the test program anew instead of going on from a bare fork, which
  // suits a test that starts threads of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body runs in a child process, which must end with status 7 from inside run(). The stubborn
  // command sleeps for 5 seconds and ignores its cancellation, so the quit has to end the process
  // without waiting for that thread.
  EXPECT_EXIT(
      {
        AppRun run;
        auto& platform = run.platform;
        Application*& application = run.remember_application();
        platform.during_loop([&] { platform.call("main", "svc.stubborn"); });
        platform.during_loop_until([&] { return run.stubborn_started.load(); });
        platform.during_loop([&] { application->exit(7); });
        run.start();
        std::exit(100);  // run() returned: the process would have unwound under the call
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace velumetra::runtime
