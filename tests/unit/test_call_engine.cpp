// The call engine without a display: a stand-in UI thread that the test pumps,
// replies that record what they were told, and commands that record what ran.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/call_engine.hpp"
#include "tests/unit/support/pumped_ui_thread.hpp"

namespace velumetra::runtime {
namespace {

using namespace std::chrono_literals;

// The fixture builds the engine with this token and puts the same one in each message it sends, so
// a message with another token, such as "guess" in the refusal cases, is answered with an error.
constexpr const char* kToken = "test-token";
// A bound so a fault fails instead of hanging: generous, since on a machine whose cores are all
// busy each of the jitter's yields can wait a whole time slice.
constexpr auto kPatience = 120s;

using test::PumpedUiThread;

// Everything the pages were told, in the order the UI thread told them.
struct PageLog {
  // `callback` has no default value, so whoever builds an entry must give one: answers pass 0,
  // channel messages pass the callback number they came with.
  struct Entry {
    int call = -1;           // the answer to this call, or -1 for a channel message
    std::uint32_t callback;  // channel messages only
    Json data;               // the channel envelope, or the answer's value
    std::string error;
  };
  // Answers and channel messages share one list so that tests can check their order against each
  // other. No lock guards it, so entries must be added and read on the thread that pumps.
  std::vector<Entry> entries;
  std::vector<int> answer_counts;  // by call number

  // The count vector grows to fit the highest call answered so far. On an empty log, an answer to
  // call 3 resizes it to four zeros and raises slot 3 to 1; a second answer to call 3 would make
  // it 2, which is how the tests notice a double answer.
  void add(Entry entry) {
    if (entry.call >= 0) {
      if (answer_counts.size() <= static_cast<std::size_t>(entry.call)) {
        answer_counts.resize(static_cast<std::size_t>(entry.call) + 1);
      }
      ++answer_counts[static_cast<std::size_t>(entry.call)];
    }
    entries.push_back(std::move(entry));
  }
  // A call past the end of the vector has had no answer yet, so it counts as 0 instead of being
  // read out of range.
  int answers_to(int call) const {
    if (static_cast<std::size_t>(call) < answer_counts.size()) {
      return answer_counts[static_cast<std::size_t>(call)];
    }
    return 0;
  }
  // Finds the first answer to the call, or null while there is none, so pump until the call is
  // answered before dereferencing it. The pointer goes into `entries` and may dangle once another
  // entry is added.
  const Entry* answer(int call) const {
    for (const auto& entry : entries) {
      if (entry.call == call) return &entry;
    }
    return nullptr;
  }
};

// Holds the log by reference, so the log must outlive each reply the engine still owns. The
// fixture ensures this by declaring `log_` before `engine_`.
class LoggedReply : public CallReply {
 public:
  LoggedReply(PageLog& log, int call) : log_(log), call_(call) {}
  // A success is logged with an empty error string and a failure with a null value, so tests tell
  // the two apart by whether `error` is empty.
  void answer(const Result<Json>& result) override {
    log_.add({call_, 0, result ? result.value() : Json(),
              result ? std::string() : result.error().message});
  }

 private:
  PageLog& log_;
  int call_;
};

// Set once by a command's thread; the test waits for it without pumping.
class Flag {
 public:
  // The flag never goes back to false, so a `wait` that starts after `set` returns at once.
  void set() {
    {
      std::lock_guard lock(mutex_);
      // Written under the mutex so that a waiter cannot check the flag, find it false and then
      // miss the notification before it sleeps.
      set_ = true;
    }
    changed_.notify_all();
  }
  // Answers false if the flag is still unset after `kPatience`, so callers assert on the result
  // and a stuck command fails the test instead of hanging it.
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

// A view's window as far as its file dialogs go: each is handed to the test with the view's id.
class WindowDialogs final : public FileDialogParent {
 public:
  using Show = std::function<void(ViewId, const FileDialogRequest&, FileDialogDone)>;
  // Keeps a reference to the `Show` function, not a copy, so that function must outlive the
  // window.
  WindowDialogs(ViewId view, const Show& show) : view_(view), show_(show) {}
  void show_file_dialog(const FileDialogRequest& request, FileDialogDone done) override {
    show_(view_, request, std::move(done));
  }

 private:
  ViewId view_;
  const Show& show_;
};

// A test first sets `dialogs_` if it needs file dialogs and adds its commands, then calls
// `engine()`, directly or through `call`, which builds the engine on first use. Replies and
// channel messages end up in `log_`, which the test reads after pumping.
class CallEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add("app.name", CommandThread::ui,
        [](const Json&, CallContext&) -> Result<Json> { return Json("Velumetra"); });
  }

  // Registers the command and also notes its name for the permission grant. The grant is built
  // from these names on the first `engine()`, so commands are added before that.
  void add(std::string name, CommandThread thread, Command::Handler run, std::string queue = {}) {
    // The name is copied here first, because the next line moves it away.
    operations_.push_back(name);
    commands_.add({std::move(name), thread, std::move(run), std::move(queue)});
  }

  // Built on first use, so that a test can finish its commands and dialogs beforehand. View 1 is
  // opened at that moment, which means a `dialogs_` set later would not reach it.
  CallEngine& engine() {
    if (!engine_) {
      // Just these two window labels are granted, which is why a call from `third` is refused.
      grant_ = std::make_unique<PermissionGrant>(std::vector<std::string>{"main", "overlay"},
                                                 operations_, std::vector<AddressScope>{});
      engine_ = std::make_unique<CallEngine>(commands_, *grant_, kToken, ui_);
      // Must come after `engine_` is assigned: `open` calls `engine()` again, and with the pointer
      // still null that would recurse without end.
      open(1);
    }
    return *engine_;
  }

  // With `dialogs_` set, the view's window shows file dialogs through it.
  void open(ViewId view) {
    // Stays null when `dialogs_` is empty, and a command that asks for a file then gets the "no
    // file dialog" error.
    FileDialogParent* window = nullptr;
    if (dialogs_) {
      // The map owns the window while the engine is given a plain pointer, so the entry has to
      // stay until the view is closed or the engine is gone.
      windows_[view] = std::make_unique<WindowDialogs>(view, dialogs_);
      window = windows_[view].get();
    }
    engine().open_view(
        view,
        [this](std::uint32_t callback, const Json& data) {
          log_.add({-1, callback, data, {}});
        },
        window);
  }

  // The view goes, and its window with it.
  void close(ViewId view) {
    // The engine is told first, while the window it was given a pointer to still exists; the next
    // line then frees that window.
    engine().close_view(view);
    windows_.erase(view);
  }

  // Makes call number `call_number` from view 1 of `main`; answers the call number.
  int call(const std::string& command, Json args = Json::object(), CallOrigin origin = {}) {
    // An empty window label means the caller passed no origin, so the call is made as view 1 of
    // `main` on one of the application's own pages.
    if (origin.window_label.empty()) origin = {1, "main", true};
    const auto message = Json{{"token", kToken}, {"command", command}, {"args", args}}.dump();
    // Numbers start at 0 and are used once each, so they can index the answer counts directly.
    const int number = next_call_++;
    // Ownership of the reply goes to the engine. Nothing is pumped here, so a test pumps before it
    // looks at the answer.
    engine().handle(origin, message, std::make_unique<LoggedReply>(log_, number));
    return number;
  }

  // Waits for `last_call` and all calls before it, not just for that one. With answers to calls 0
  // and 2 but not 1, the cursor stops at 1; once 1 is answered it runs on to 3 and the wait ends.
  bool pump_until_answered(int last_call) {
    int checked = 0;  // calls before this one are known to be answered
    // The cursor never has to go back, because an answer count does not fall, so each check
    // resumes where the last one stopped.
    return ui_.pump_until([&] {
      while (checked <= last_call && log_.answers_to(checked) > 0) ++checked;
      return checked > last_call;
    });
  }

  CommandRegistry commands_;
  std::vector<std::string> operations_;
  std::unique_ptr<PermissionGrant> grant_;
  PumpedUiThread ui_;
  // Assign this before the first `engine()`. The windows refer to it, so it is declared ahead of
  // them and destroyed after them.
  WindowDialogs::Show dialogs_;
  std::map<ViewId, std::unique_ptr<WindowDialogs>> windows_;
  PageLog log_;
  // Members are destroyed in reverse order, so the engine goes before the registry, grant, UI
  // thread, windows and log that it or its replies refer to.
  std::unique_ptr<CallEngine> engine_;
  int next_call_ = 0;
};

// --- order and overlap -------------------------------------------------------

TEST_F(CallEngineTest, CallsOfOneServiceRunInTheOrderMadeWhateverTheirTiming) {
  std::mutex mutex;
  std::vector<int> ran;
  bool entry = false;  // what a quick on/off/on/off does to the file system
  // Counts the `launch` handlers now running. `fetch_add` returns the count before the increment,
  // so anything but 0 means another one had not finished.
  std::atomic<int> running{0};
  bool overlapped = false;
  // A busy spin of random length, not yields: each yield on a loaded machine can hand the core
  // away for a whole time slice, and 1,500 calls of them outlasted the test's time limit.
  auto jitter = [](int seed) {
    // Seeded with the call's order number, so a given call spins for the same length on each run,
    // from 0 to 19,999 rounds.
    std::minstd_rand random(static_cast<unsigned>(seed));
    // `volatile` keeps the compiler from removing a loop whose result is never used.
    volatile unsigned sink = 0;
    for (auto spins = random() % 20000; spins > 0; --spins) sink = sink + 1;
  };
  // Makes the handler for either command. `on` is captured by value because it is a parameter that
  // is gone once `step` returns; the rest are the test's locals and are captured by reference.
  auto step = [&](bool on) {
    return [&, on](const Json& args, CallContext&) -> Result<Json> {
      if (running.fetch_add(1) != 0) overlapped = true;
      const int order = args.at("order").get<int>();
      // The spin happens outside the lock, so the mutex guards the vector but does not put the
      // calls in order. If the engine let two overlap, a short spin could overtake a long one and
      // `ran` would come out of order.
      jitter(order);
      {
        std::lock_guard lock(mutex);
        ran.push_back(order);
        entry = on;
      }
      running.fetch_sub(1);
      return Json();
    };
  };
  // Both names begin with `launch`, so they share a queue, and that is what orders an enable
  // against a disable.
  add("launch.enable", CommandThread::queue, step(true));
  add("launch.disable", CommandThread::queue, step(false));
  // Another service's calls come in between, on their own queue.
  add("other.poke", CommandThread::queue, [&](const Json& args, CallContext&) -> Result<Json> {
    jitter(args.at("order").get<int>());
    return Json();
  });

  constexpr int kRounds = 500;
  int last = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Round r makes orders 2r and 2r + 1, so round 3 enables with 6 and disables with 7.
    call("launch.enable", {{"order", 2 * round}});
    call("other.poke", {{"order", round}});
    last = call("launch.disable", {{"order", 2 * round + 1}});
    // Waits on rounds 0, 50, 100 and so on. In between, calls are made without waiting, so up to
    // 150 can pile up and the queues have a real backlog to keep in order.
    if (round % 50 == 0) {
      ASSERT_TRUE(pump_until_answered(last));
    }
  }
  // Order 1000 ends the run on an enable, so `entry` must be true; a disable that slipped behind
  // it would leave false.
  const int final_call = call("launch.enable", {{"order", 2 * kRounds}});
  ASSERT_TRUE(pump_until_answered(final_call));

  // One slot for each `launch` call: 1,000 from the rounds and the final enable, giving 0 to 1000.
  std::vector<int> expected(2 * kRounds + 1);
  for (int i = 0; i < static_cast<int>(expected.size()); ++i) expected[i] = i;
  EXPECT_EQ(ran, expected);
  EXPECT_FALSE(overlapped);
  EXPECT_TRUE(entry) << "the last call made was enable";
}

TEST_F(CallEngineTest, CallsOfDifferentServicesRunSideBySide) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  // The first call holds its queue until a call of another service has run:
  // with one queue for everything it would wait out its patience and fail.
  add("slow.hold", CommandThread::queue, [&](const Json&, CallContext&) -> Result<Json> {
    std::unique_lock lock(mutex);
    // The predicate also covers the release coming before this wait begins, when the notification
    // alone would be missed.
    if (!released.wait_for(lock, kPatience, [&] { return release; })) return fail("never released");
    return Json("held");
  });
  add("quick.release", CommandThread::queue, [&](const Json&, CallContext&) -> Result<Json> {
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    released.notify_all();
    return Json("released");
  });

  // Made first, so its queue is occupied while the second call needs to run.
  const int hold = call("slow.hold");
  const int quick = call("quick.release");
  // `quick` is call 1, so this wait covers call 0, `hold`, as well.
  ASSERT_TRUE(pump_until_answered(quick));
  ASSERT_TRUE(pump_until_answered(hold));
  EXPECT_EQ(log_.answer(hold)->data, "held");
}

TEST_F(CallEngineTest, ACommandMayNameItsOwnQueue) {
  // With no queue named, the part of the name before the dot is used, so commands of one service
  // share a queue by default. A name without a dot, such as `plain`, is its own queue.
  Command command{"svc.a", CommandThread::queue, nullptr};
  EXPECT_EQ(queue_of(command), "svc");
  command.queue = "downloads";
  EXPECT_EQ(queue_of(command), "downloads");
  EXPECT_EQ(queue_of(Command{"plain", CommandThread::queue, nullptr}), "plain");
}

// --- refusal ---------------------------------------------------------------------

TEST_F(CallEngineTest, ARefusedCallRunsNothingAndGetsOneError) {
  // Atomic because handlers on queues run on other threads than the test's.
  std::atomic<int> ran{0};
  add("svc.run", CommandThread::queue, [&](const Json&, CallContext&) -> Result<Json> {
    ++ran;
    return Json();
  });
  add("svc.ui", CommandThread::ui, [&](const Json&, CallContext&) -> Result<Json> {
    ++ran;
    return Json();
  });
  // Goes straight to the registry, not through the fixture's `add`, so the command exists but its
  // name never reaches the grant.
  commands_.add(
      {"svc.ungranted", CommandThread::queue, [&](const Json&, CallContext&) -> Result<Json> {
         ++ran;
         return Json();
       }});
  engine();
  struct Case {
    const char* name;
    std::string message;
    CallOrigin origin;
    const char* error_part;
  };
  auto message = [](const char* command, const char* token = kToken) {
    return Json{{"token", token}, {"command", command}}.dump();
  };
  // `svc.missing` is both ungranted and unregistered, and the expected text is the permission
  // error: the grant decides before it matters whether a service offers the operation.
  const Case cases[] = {
      {"wrong token", message("svc.run", "guess"), {1, "main", true}, "own pages"},
      {"not JSON", "svc.run", {1, "main", true}, "not valid JSON"},
      {"foreign page", message("svc.run"), {1, "main", false}, "own pages"},
      {"other window", message("svc.ui"), {1, "third", true}, "window `third`"},
      {"not granted", message("svc.ungranted"), {1, "main", true}, "is not allowed"},
      {"neither granted nor offered", message("svc.missing"), {1, "main", true}, "not allowed"},
      {"unknown view", message("svc.run"), {99, "main", true}, "page is gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These messages are built by hand, so `call` cannot be used, but the number still comes from
    // the shared counter so that `pump_until_answered` sees no gaps.
    const int number = next_call_++;
    engine().handle(c.origin, c.message, std::make_unique<LoggedReply>(log_, number));
    ASSERT_TRUE(pump_until_answered(number));
    EXPECT_EQ(log_.answers_to(number), 1);
    EXPECT_NE(log_.answer(number)->error.find(c.error_part), std::string::npos)
        << log_.answer(number)->error;
  }
  EXPECT_EQ(ran, 0);
}

TEST_F(CallEngineTest, AGrantedOperationThatNoServiceOffersIsNamedInTheError) {
  // The reverse of the ungranted case: the name is granted, since the engine is not built yet, but
  // no command is registered under it.
  operations_.push_back("svc.missing");
  const int number = call("svc.missing");
  ASSERT_TRUE(pump_until_answered(number));
  EXPECT_EQ(log_.answer(number)->error, "operation `svc.missing` is not available in this shell");
}

// --- exactly one answer -----------------------------------------------------------

TEST_F(CallEngineTest, EveryCallGetsExactlyOneAnswerHoweverItsCommandEnds) {
  add("svc.value", CommandThread::queue, [](const Json&, CallContext&) -> Result<Json> {
    return Json{{"ok", true}};
  });
  // A returned error reaches the page word for word, while a thrown one gets the command's name in
  // front.
  add("svc.error", CommandThread::queue,
      [](const Json&, CallContext&) -> Result<Json> { return fail("disk on fire"); });
  add("svc.throws", CommandThread::queue,
      [](const Json&, CallContext&) -> Result<Json> { throw std::runtime_error("bad state"); });
  // An `int` carries no message, so the answer can give no more than the command's name. It also
  // shows that the engine catches more than `std::exception`.
  add("svc.throws_other", CommandThread::queue,
      [](const Json&, CallContext&) -> Result<Json> { throw 42; });
  // The same rule on the UI thread, where an escaping exception would come out of the pump instead
  // of ending up in an answer.
  add("ui.throws", CommandThread::ui,
      [](const Json&, CallContext&) -> Result<Json> { throw std::logic_error("no window"); });
  struct Case {
    const char* command;
    Json value;
    std::string error;
  };
  const Case cases[] = {
      {"svc.value", Json{{"ok", true}}, ""},
      {"svc.error", Json(), "disk on fire"},
      {"svc.throws", Json(), "svc.throws failed: bad state"},
      {"svc.throws_other", Json(), "svc.throws_other failed"},
      {"ui.throws", Json(), "ui.throws failed: no window"},
      {"app.name", Json("Velumetra"), ""},
  };
  std::vector<int> numbers;
  for (const auto& c : cases) numbers.push_back(call(c.command));
  ASSERT_TRUE(pump_until_answered(numbers.back()));
  // Anything late would have arrived by the time a further call on each queue is answered.
  const int marker = call("svc.value");
  ASSERT_TRUE(pump_until_answered(marker));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].command);
    ASSERT_EQ(log_.answers_to(numbers[i]), 1);
    EXPECT_EQ(log_.answer(numbers[i])->error, cases[i].error);
    if (cases[i].error.empty()) {
      EXPECT_EQ(log_.answer(numbers[i])->data, cases[i].value);
    }
  }
}

TEST_F(CallEngineTest, ACallWhosePageIsClosedStillEndsWithOneAnswerAndNoMessages) {
  std::mutex mutex;
  std::condition_variable changed;
  bool closed = false;
  // The handler holds back its message until the test has closed the page, so the send is sure to
  // come after the close.
  add("svc.outlive", CommandThread::queue,
      [&](const Json& args, CallContext& context) -> Result<Json> {
        auto channel = CallContext::channel(args, "progress");
        if (!channel) return channel.error();
        std::unique_lock lock(mutex);
        // If `closed` is already true when the handler gets here, the predicate lets it pass
        // without sleeping.
        changed.wait_for(lock, kPatience, [&] { return closed; });
        context.send(channel.value(), "after close");
        return Json("done");
      });
  // A channel travels as an object whose single key `__channel` holds the callback number, here 3.
  const int number = call("svc.outlive", {{"progress", {{"__channel", 3}}}});
  engine().close_view(1);
  {
    std::lock_guard lock(mutex);
    // Set after `close_view` has returned; set any earlier, the message could go out while the
    // view was still open.
    closed = true;
  }
  changed.notify_all();
  ASSERT_TRUE(pump_until_answered(number));
  EXPECT_EQ(log_.answers_to(number), 1);
  EXPECT_EQ(log_.entries.size(), 1u) << "a closed page gets no channel message";
}

// --- channels ---------------------------------------------------------------------

TEST_F(CallEngineTest, ChannelMessagesArriveInOrderAndNoneAfterTheAnswer) {
  add("svc.progress", CommandThread::queue,
      [&](const Json& args, CallContext& context) -> Result<Json> {
        auto channel = CallContext::channel(args, "on_event");
        if (!channel) return channel.error();
        // Sent in a burst with the answer right behind it, so an answer that overtook queued
        // messages would show up in the log.
        for (int i = 0; i < 200; ++i) context.send(channel.value(), Json{{"chunk", i}});
        return Json("finished");
      });
  const int number = call("svc.progress", {{"on_event", {{"__channel", 7}}}});
  ASSERT_TRUE(pump_until_answered(number));

  // 200 messages and the one answer.
  ASSERT_EQ(log_.entries.size(), 201u);
  for (int i = 0; i < 200; ++i) {
    const auto& entry = log_.entries[static_cast<std::size_t>(i)];
    ASSERT_EQ(entry.call, -1) << "message " << i << " came after the answer";
    EXPECT_EQ(entry.callback, 7u);
    // The engine wraps each message with an index that starts at 0 on the channel, so the third
    // arrives as index 2 with chunk 2 inside.
    EXPECT_EQ(entry.data, (Json{{"index", i}, {"message", {{"chunk", i}}}}));
  }
  EXPECT_EQ(log_.entries.back().call, number);
}

TEST_F(CallEngineTest, AReloadCutsOffMessagesOfTheOldPagesCalls) {
  std::mutex mutex;
  std::condition_variable changed;
  // Goes from 0 to 1 when the handler has sent its first message, and to 2 when the test has
  // reported the reload. This pins one send on each side of it.
  int stage = 0;
  add("svc.span", CommandThread::queue,
      [&](const Json& args, CallContext& context) -> Result<Json> {
        auto channel = CallContext::channel(args, "ch");
        if (!channel) return channel.error();
        context.send(channel.value(), "before");
        {
          std::unique_lock lock(mutex);
          stage = 1;
          changed.notify_all();
          // Waiting releases the mutex, so the test can take it to read the stage and move it on.
          changed.wait_for(lock, kPatience, [&] { return stage == 2; });
        }
        context.send(channel.value(), "after");
        return Json("answered anyway");
      });
  const int number = call("svc.span", {{"ch", {{"__channel", 5}}}});
  // Waits for the log entry as well as the stage: the first message has been sent by stage 1 but
  // maybe not delivered, and a reload at that point could cut it off too.
  ASSERT_TRUE(ui_.pump_until([&] {
    std::lock_guard lock(mutex);
    return stage == 1 && !log_.entries.empty();
  }));
  engine().page_changed(1);
  {
    std::lock_guard lock(mutex);
    stage = 2;
  }
  changed.notify_all();
  ASSERT_TRUE(pump_until_answered(number));
  // The message sent before the reload and the answer. The one sent after is dropped, yet the call
  // itself is still answered.
  ASSERT_EQ(log_.entries.size(), 2u);
  EXPECT_EQ(log_.entries[0].data["message"], "before");
  EXPECT_EQ(log_.entries[1].call, number);
}

TEST_F(CallEngineTest, AChannelArgumentIsReadOrRefusedClearly) {
  struct Case {
    Json args;
    std::optional<std::uint32_t> callback;
    const char* error;
  };
  // A callback must be a whole number from 1 to 4294967295. The value 4294967296 is one too many
  // for 32 bits and would wrap to 0 if it were merely cast, so it is refused like 0, -1 and the
  // string. An extra key also disqualifies the object.
  const Case cases[] = {
      {{{"ch", {{"__channel", 12}}}}, 12, ""},
      {Json::object(), std::nullopt, "missing argument `ch`"},
      {{{"ch", 12}}, std::nullopt, "argument `ch` is not a channel"},
      {{{"ch", {{"__channel", -1}}}}, std::nullopt, "argument `ch` is not a channel"},
      {{{"ch", {{"__channel", 0}}}}, std::nullopt, "argument `ch` is not a channel"},
      {{{"ch", {{"__channel", 4294967296}}}}, std::nullopt, "argument `ch` is not a channel"},
      {{{"ch", {{"__channel", "12"}}}}, std::nullopt, "argument `ch` is not a channel"},
      {{{"ch", {{"__channel", 1}, {"extra", 2}}}}, std::nullopt, "argument `ch` is not a channel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    auto channel = CallContext::channel(c.args, "ch");
    if (c.callback) {
      ASSERT_TRUE(channel) << channel.error().message;
      EXPECT_EQ(channel.value().callback, *c.callback);
    } else {
      ASSERT_FALSE(channel);
      EXPECT_EQ(channel.error().message, c.error);
    }
  }
}

// --- the UI thread ------------------------------------------------------------------

TEST_F(CallEngineTest, WorkHandedToTheUiThreadRunsThereAndItsResultComesBack) {
  add("svc.ask_ui", CommandThread::queue, [&](const Json&, CallContext& context) -> Result<Json> {
    auto on_ui = context.on_ui_thread([&] { return ui_.is_current() ? 41 : -1; });
    if (!on_ui) return on_ui.error();
    auto failed = context.on_ui_thread([]() -> int { throw std::runtime_error("refused"); });
    (void)failed;
    return Json(on_ui.value() + 1);
  });
  // This command already holds the UI thread, so work it hands over has to run at once; queued and
  // waited for, it would block the thread that should run it.
  add("svc.ui_void", CommandThread::ui, [&](const Json&, CallContext& context) -> Result<Json> {
    bool ran = false;
    auto done = context.on_ui_thread([&] { ran = true; });
    return Json(done.ok() && ran);
  });
  const int asked = call("svc.ask_ui");
  const int inline_call = call("svc.ui_void");
  ASSERT_TRUE(pump_until_answered(asked));
  ASSERT_TRUE(pump_until_answered(inline_call));
  // The throw on the UI thread comes back to the command as its own exception.
  EXPECT_EQ(log_.answer(asked)->error, "svc.ask_ui failed: refused");
  EXPECT_EQ(log_.answer(inline_call)->data, true);
}

// --- file dialogs -------------------------------------------------------------------

// The platform's dialog as the engine sees it: shown on the UI thread for the calling view,
// answered later by the user (here, by the test).
struct ShownDialog {
  ViewId view;
  // Kept as a copy, because the request is passed by reference and the test reads it after the
  // call to show it has returned.
  FileDialogRequest request;
  bool on_ui_thread;
  // Stored so that the test can pick the moment of the answer; until it is called, the command's
  // thread stays blocked in `choose_file`.
  std::function<void(Result<FileChoice>)> done;
};

// Keeps the three outcomes apart for the page: an error becomes an object with `error`, a
// dismissed dialog becomes null, and a chosen file becomes its path as a string.
Json choice_json(const Result<FileChoice>& choice) {
  if (!choice) return Json{{"error", choice.error().message}};
  return choice.value() ? Json(choice.value()->string()) : Json(nullptr);
}

TEST_F(CallEngineTest, AFileDialogIsShownOnTheUiThreadForTheCallingViewAndItsAnswerComesBack) {
  std::vector<ShownDialog> shown;
  // Assigned before `engine()` so that view 1, opened there, gets a window as well.
  dialogs_ = [&](ViewId view, const FileDialogRequest& request,
                 std::function<void(Result<FileChoice>)> done) {
    shown.push_back({view, request, ui_.is_current(), std::move(done)});
  };
  add("files.pick", CommandThread::queue, [](const Json&, CallContext& context) -> Result<Json> {
    FileDialogRequest request;
    request.kind = FileDialogKind::save;
    request.title = "Exporter";
    return choice_json(context.choose_file(request));
  });
  add("files.pick_on_ui", CommandThread::ui, [](const Json&, CallContext& context) {
    return Result<Json>(choice_json(context.choose_file({})));
  });
  engine();
  open(2);
  // Made from view 2 while view 1 is open too, so showing the dialog on the wrong window would be
  // noticed.
  const int picked = call("files.pick", Json::object(), {2, "main", true});
  ASSERT_TRUE(ui_.pump_until([&] { return shown.size() == 1; }));
  EXPECT_EQ(shown[0].view, 2u);
  EXPECT_TRUE(shown[0].on_ui_thread);
  EXPECT_EQ(shown[0].request.kind, FileDialogKind::save);
  EXPECT_EQ(shown[0].request.title, "Exporter");
  shown[0].done(FileChoice("/home/someone/messages.txt"));
  // A second answer from a confused platform changes nothing.
  shown[0].done(FileChoice());
  ASSERT_TRUE(pump_until_answered(picked));
  EXPECT_EQ(log_.answer(picked)->data, "/home/someone/messages.txt");

  const int dismissed = call("files.pick");
  ASSERT_TRUE(ui_.pump_until([&] { return shown.size() == 2; }));
  EXPECT_EQ(shown[1].view, 1u);
  // An empty choice is a success with no path, so the page gets null and not an error.
  shown[1].done(FileChoice());
  ASSERT_TRUE(pump_until_answered(dismissed));
  EXPECT_EQ(log_.answer(dismissed)->data, nullptr);

  // The answer would come through the UI thread, which the call holds: refused, not hung.
  const int on_ui = call("files.pick_on_ui");
  ASSERT_TRUE(pump_until_answered(on_ui));
  EXPECT_EQ(log_.answer(on_ui)->data["error"], "a file dialog cannot be awaited on the UI thread");
  // Still two, so the refused call put no dialog on screen.
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(CallEngineTest, AFileDialogStillOpenAtQuitEndsItsCallAndALateAnswerIsDropped) {
  std::function<void(Result<FileChoice>)> answer_later;
  dialogs_ = [&](ViewId, const FileDialogRequest&, std::function<void(Result<FileChoice>)> done) {
    answer_later = std::move(done);
  };
  add("files.pick", CommandThread::queue, [](const Json&, CallContext& context) -> Result<Json> {
    auto choice = context.choose_file({});
    if (!choice) return choice.error();
    return Json("a file was chosen");
  });
  const int waiting = call("files.pick");
  // `answer_later` is empty, and so false, until the dialog is shown; by then the command is
  // waiting for a choice.
  ASSERT_TRUE(ui_.pump_until([&] { return static_cast<bool>(answer_later); }));
  // True means that the waiting call ended within the grace, although nobody answered the dialog.
  EXPECT_TRUE(engine().shutdown(1000ms));
  ASSERT_TRUE(pump_until_answered(waiting));
  EXPECT_EQ(log_.answer(waiting)->error, "cancelled");
  // The call has been answered by now, so the stored callback must cope with having nobody left to
  // tell.
  answer_later(FileChoice("/tmp/late.txt"));
  EXPECT_EQ(log_.answers_to(waiting), 1);
}

TEST_F(CallEngineTest, ADialogAskedForByAPageThatWentIsNeverShown) {
  bool shown = false;
  dialogs_ = [&](ViewId, const FileDialogRequest&, FileDialogDone) { shown = true; };
  Flag asking;
  Flag gone;
  // The two flags hold the handler between its start and its request, and the view is closed in
  // that gap.
  add("files.pick", CommandThread::queue, [&](const Json&, CallContext& context) -> Result<Json> {
    asking.set();
    EXPECT_TRUE(gone.wait());
    auto choice = context.choose_file({});
    if (!choice) return choice.error();
    return Json("a file was chosen");
  });
  engine();
  open(2);
  const int asked = call("files.pick", Json::object(), {2, "overlay", true});
  ASSERT_TRUE(asking.wait());
  // Frees the window too, so a dialog request that still used the old pointer would touch a
  // destroyed object.
  close(2);
  gone.set();
  ASSERT_TRUE(pump_until_answered(asked));
  EXPECT_EQ(log_.answer(asked)->error, "the calling page is gone");
  EXPECT_FALSE(shown);
}

TEST_F(CallEngineTest, WithoutAFileDialogACommandIsToldSo) {
  add("files.pick", CommandThread::queue, [](const Json&, CallContext& context) -> Result<Json> {
    auto choice = context.choose_file({});
    if (!choice) return choice.error();
    return Json();
  });
  const int asked = call("files.pick");
  ASSERT_TRUE(pump_until_answered(asked));
  EXPECT_EQ(log_.answer(asked)->error, "this shell has no file dialog");
}

// --- quitting -----------------------------------------------------------------------

TEST_F(CallEngineTest, QuitCancelsARunningCallWithinASecondAndNoQueuedCallStarts) {
  // The two flags show that the download and the install are under way before quit begins, so
  // neither can be turned away as a call that had not started.
  Flag started;
  Flag install_waits;
  std::atomic<int> queued_ran{0};
  // A download that has stalled: it only ends when cancelled.
  add("updater.download", CommandThread::queue,
      [&](const Json&, CallContext& context) -> Result<Json> {
        started.set();
        std::mutex mutex;
        // The `_any` variant is needed because its waits accept a stop token and wake when a stop
        // is requested; the plain `condition_variable` has no such overload.
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is never true, so the wait ends by cancellation or by running out of
        // patience, and the next line tells which.
        never.wait_for(lock, context.stop_token(), kPatience, [] { return false; });
        if (context.cancelled()) return fail("download cancelled");
        return Json("stalled out");
      });
  // Shares the `updater` queue with the stalled download, so it is still waiting its turn when
  // quit comes.
  add("updater.check", CommandThread::queue, [&](const Json&, CallContext&) -> Result<Json> {
    ++queued_ran;
    return Json();
  });
  // Work waiting for the UI thread when quit comes is not run either.
  std::atomic<bool> ui_work_ran{false};
  add("admin.install", CommandThread::queue,
      [&](const Json&, CallContext& context) -> Result<Json> {
        // Set before the request, since `on_ui_thread` blocks and nothing after it would run until
        // the wait ended.
        install_waits.set();
        auto done = context.on_ui_thread([&] { ui_work_ran = true; });
        if (!done) return done.error();
        return Json();
      });
  const int running = call("updater.download");
  const int queued = call("updater.check");
  const int waiting_ui = call("admin.install");
  // Not pumped meanwhile: the UI thread is busy quitting, so the install's UI
  // work never gets a turn.
  ASSERT_TRUE(started.wait());
  ASSERT_TRUE(install_waits.wait());

  const auto before = std::chrono::steady_clock::now();
  const bool all_ended = engine().shutdown(1000ms);
  const auto took = std::chrono::steady_clock::now() - before;

  EXPECT_TRUE(all_ended);
  EXPECT_LT(took, 1s);
  // The last of the three numbers, so this waits for all of them. It also pumps the UI thread,
  // which gives leftover UI work a chance to run and makes the `ui_work_ran` check below
  // meaningful.
  ASSERT_TRUE(pump_until_answered(waiting_ui));
  EXPECT_EQ(log_.answer(running)->error, "download cancelled");
  EXPECT_EQ(log_.answer(queued)->error, "the application is quitting");
  EXPECT_EQ(log_.answer(waiting_ui)->error, "cancelled");
  EXPECT_EQ(queued_ran, 0);
  EXPECT_FALSE(ui_work_ran);

  // A call made after shutdown still gets an answer, the same one as a call that was queued when
  // quit began.
  const int after = call("updater.check");
  ASSERT_TRUE(pump_until_answered(after));
  EXPECT_EQ(log_.answer(after)->error, "the application is quitting");
  EXPECT_EQ(queued_ran, 0);
}

TEST_F(CallEngineTest, QuitDoesNotWaitLongerThanItsGraceForACallThatIgnoresCancellation) {
  // Shared with the stuck thread, which may outlive the test's locals.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  std::atomic<bool> started{false};
  add("stuck.call", CommandThread::queue,
      [gate, &started](const Json&, CallContext&) -> Result<Json> {
        started = true;
        std::unique_lock lock(gate->mutex);
        // Takes no notice of the stop token, so a cancel request cannot wake it; it ends when the
        // gate opens or patience runs out.
        gate->opened.wait_for(lock, kPatience, [&] { return gate->open; });
        return Json();
      });
  const int stuck = call("stuck.call");
  ASSERT_TRUE(ui_.pump_until([&] { return started.load(); }));

  const auto before = std::chrono::steady_clock::now();
  // False reports that a call was still running when the 200 ms were up.
  EXPECT_FALSE(engine().shutdown(200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);

  {
    std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  // Left to end on its own, the call still gets its answer; the process would
  // have left already, but the test's stand-ins must outlive the thread.
  ASSERT_TRUE(pump_until_answered(stuck));
  // Destroyed here, once the last call is answered and while the test's locals still exist.
  engine_.reset();
}

// --- resources ----------------------------------------------------------------------

struct PendingThing : Resource {
  // Raises a counter that the destructor lowers, so `alive` is the number of instances in
  // existence. The counter is held by reference and must outlive them.
  explicit PendingThing(std::atomic<int>& alive_) : alive(alive_) { ++alive; }
  ~PendingThing() override { --alive; }
  std::atomic<int>& alive;
};
// A second resource type, for asking the table for an entry under the wrong type.
struct OtherThing : Resource {};

TEST_F(CallEngineTest, ResourcesBelongToTheCallingViewAndGoWithItsPage) {
  std::atomic<int> alive{0};
  add("svc.make", CommandThread::queue, [&](const Json&, CallContext& context) -> Result<Json> {
    // The table shares ownership of the object and the page gets just its id, so the resource
    // lives on after the handler returns.
    return Json(context.resources().add(std::make_shared<PendingThing>(alive)));
  });
  add("svc.has", CommandThread::queue, [&](const Json& args, CallContext& context) -> Result<Json> {
    const auto id = args.at("rid").get<ResourceId>();
    return Json(context.resources().get<PendingThing>(id) != nullptr);
  });
  engine();
  open(2);
  const CallOrigin overlay{2, "overlay", true};

  const int first = call("svc.make");
  const int second = call("svc.make");
  ASSERT_TRUE(pump_until_answered(second));
  const auto id = log_.answer(first)->data.get<ResourceId>();
  EXPECT_NE(log_.answer(second)->data.get<ResourceId>(), id);

  const int mine = call("svc.has", {{"rid", id}});
  // The same id asked for from view 2, where nothing was added, so it must not resolve there.
  const int theirs = call("svc.has", {{"rid", id}}, overlay);
  ASSERT_TRUE(pump_until_answered(theirs));
  EXPECT_EQ(log_.answer(mine)->data, true);
  EXPECT_EQ(log_.answer(theirs)->data, false) << "another view's table is its own";
  EXPECT_EQ(alive, 2);

  // The count is checked straight after this without pumping, so the resources have to be released
  // before the call returns.
  engine().page_changed(1);
  EXPECT_EQ(alive, 0) << "a reload releases the page's resources";
  const int after_reload = call("svc.make");
  ASSERT_TRUE(pump_until_answered(after_reload));
  // A larger id means that a number left over from the old page cannot point at one of the new
  // page's resources.
  EXPECT_GT(log_.answer(after_reload)->data.get<ResourceId>(), id) << "ids are not reused";

  engine().close_view(1);
  EXPECT_EQ(alive, 0);
}

TEST(ResourceTable, GivesAResourceOnlyAsItsOwnTypeAndClearsIt) {
  ResourceTable table;
  std::atomic<int> alive{0};
  const auto id = table.add(std::make_shared<PendingThing>(alive));
  // The id exists, but under another type, so the lookup gives null and not a wrongly cast
  // pointer.
  EXPECT_EQ(table.get<OtherThing>(id), nullptr);
  // A second owner besides the table, which is why clearing the table leaves the count at 1 until
  // `held` is reset.
  auto held = table.get<PendingThing>(id);
  ASSERT_NE(held, nullptr);
  table.clear();
  EXPECT_EQ(table.get<PendingThing>(id), nullptr);
  EXPECT_EQ(alive, 1) << "a holder keeps it alive after the table let go";
  held.reset();
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace velumetra::runtime
