// The journal of what reached the screen, through its commands as the pages call them, against
// real files in a scratch folder and a calendar the test turns: what counts, on which day, what
// is let go at the bounds, and a damaged file that starts the journal again alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "runtime/core/call_context.hpp"
#include "services/journal/calendar_day.hpp"
#include "services/journal/journal_service.hpp"
#include "tests/unit/support/dialog_links.hpp"
#include "tests/unit/support/file_size_limit.hpp"
#include "tests/unit/support/temporary_folder.hpp"

namespace {

using namespace velumetra::runtime;
using velumetra::services::JournalService;
using velumetra::services::journal::Day;
using velumetra::services::journal::JournalBounds;
using velumetra::services::journal::read_day;
using velumetra::test::content_of;
using velumetra::test::DialogLinks;
using velumetra::test::FileSizeLimit;
using velumetra::test::TemporaryFolder;
namespace fs = std::filesystem;

Day day(const char* text) {
  return read_day(text).value();
}

// A flash as the overlay reports it once hidden.
Json flash(const std::string& id, int asked = 1, int shown = 1, bool whole = true,
           bool test = false) {
  return {
      {"id", id}, {"test", test}, {"framesAsked", asked}, {"framesShown", shown}, {"whole", whole}};
}

Json counts_on(const char* date, int shown, int whole) {
  return {{"date", date}, {"shown", shown}, {"whole", whole}};
}

class Journal : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  // A new run of the program: a fresh service over the same folder.
  void start(JournalBounds bounds = {}) {
    service_ = std::make_unique<JournalService>(
        folder_, [this] { return today_; }, bounds);
    registry_ = CommandRegistry();
    service_->register_commands(registry_);
  }

  Result<Json> call(const char* name, const Json& args = Json::object()) {
    CallContext context("overlay", 1, stop_.get_token(), links_);
    return registry_.find(name)->run(args, context);
  }
  Json must(const char* name, const Json& args = Json::object()) {
    auto answer = call(name, args);
    EXPECT_TRUE(answer) << name << ": " << answer.error().message;
    return answer ? answer.value() : Json();
  }
  Json record(const Json& report) { return must("journal.record", report); }
  Json read() { return must("journal.read"); }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder_)) names.insert(item.path().filename());
    return names;
  }

  TemporaryFolder root_;
  fs::path folder_ = root_.path() / "com.example.journal";
  fs::path file_ = folder_ / "shown_flashes.json";
  Day today_ = day("2025-03-14");

 private:
  std::unique_ptr<JournalService> service_;
  CommandRegistry registry_;
  std::shared_ptr<DialogLinks> links_ = std::make_shared<DialogLinks>();
  std::stop_source stop_;
};

// What counts: a flash no frame drew was not shown, and a test flash (« Tester », the test mode)
// is meant to be read; a flash cut short or shown longer than asked is shown but not whole.
TEST_F(Journal, EachFlashCountsAsShownAndWholeByWhatTheOverlaySaw) {
  struct Case {
    const char* what;
    Json report;
    bool counted;
    int shown_after;
    int whole_after;
  };
  const std::vector<Case> cases = {
      {"whole, one frame", flash("a", 1, 1, true), true, 1, 1},
      {"whole, three frames", flash("b", 3, 3, true), true, 2, 2},
      {"a frame missed", flash("a", 3, 2, false), true, 3, 2},
      {"a frame too many", flash("a", 1, 2, false), true, 4, 2},
      {"never drawn", flash("b", 1, 0, false), false, 4, 2},
      {"a test flash", flash("b", 30, 30, true, true), false, 4, 2},
      // The overlay's own texts, before the list is published, are no entry's.
      {"no entry's",
       {{"id", nullptr}, {"test", false}, {"framesAsked", 1}, {"framesShown", 1}, {"whole", true}},
       true,
       5,
       3},
      // Drawn before the overlay knew its screen's frame interval: shown, but not known whole.
      {"frames unknown",
       {{"id", "b"},
        {"test", false},
        {"framesAsked", nullptr},
        {"framesShown", nullptr},
        {"whole", true}},
       true,
       6,
       3},
  };
  for (const auto& c : cases) {
    const Json answer = record(c.report);
    EXPECT_EQ(answer["counted"], c.counted) << c.what;
    EXPECT_EQ(answer["today"], counts_on("2025-03-14", c.shown_after, c.whole_after)) << c.what;
  }
  const Json kept = read();
  EXPECT_EQ(kept["today"], counts_on("2025-03-14", 6, 3));
  EXPECT_EQ(kept["messages"], (Json{{"a", 3}, {"b", 2}}));
  EXPECT_EQ(kept["setAside"], false);
  // The next run reads back what was counted.
  start();
  EXPECT_EQ(read(), kept);
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Journal, TheMessageCountComesWithEachRecord) {
  record(flash("a"));
  EXPECT_EQ(record(flash("a"))["message"], (Json{{"id", "a"}, {"shown", 2}}));
  EXPECT_EQ(record(flash("a", 1, 0, false))["message"], (Json{{"id", "a"}, {"shown", 2}}));
  EXPECT_EQ(record(flash("c", 1, 0, false))["message"], (Json{{"id", "c"}, {"shown", 0}}));
  EXPECT_EQ(record({{"id", nullptr},
                    {"test", false},
                    {"framesAsked", 1},
                    {"framesShown", 1},
                    {"whole", true}})["message"],
            nullptr);
}

// A run that passes midnight counts the new day from zero; the kept days are the last thirty,
// oldest first, those without flashes at zero, and older ones are let go.
TEST_F(Journal, DaysChangeWithTheCalendarAndOnlyTheLastThirtyAreKept) {
  today_ = day("2025-02-27");
  record(flash("a"));
  today_ = day("2025-02-28");
  record(flash("a"));
  record(flash("b", 2, 1, false));
  today_ = day("2025-03-01");
  EXPECT_EQ(record(flash("a"))["today"], counts_on("2025-03-01", 1, 1)) << "a new day";

  Json kept = read();
  ASSERT_EQ(kept["days"].size(), 30u);
  EXPECT_EQ(kept["days"].front(), counts_on("2025-01-31", 0, 0));
  EXPECT_EQ(kept["days"][27], counts_on("2025-02-27", 1, 1));
  EXPECT_EQ(kept["days"][28], counts_on("2025-02-28", 2, 1));
  EXPECT_EQ(kept["days"].back(), counts_on("2025-03-01", 1, 1));
  EXPECT_EQ(kept["days"].back(), kept["today"]);

  // Thirty days after the first flash, its day is no longer among them, nor in the file.
  today_ = day("2025-03-29");
  kept = read();
  EXPECT_EQ(kept["days"].front(), counts_on("2025-02-28", 2, 1));
  EXPECT_EQ(kept["today"], counts_on("2025-03-29", 0, 0));
  record(flash("a"));
  EXPECT_EQ(content_of(file_).find("2025-02-27"), std::string::npos);
  EXPECT_NE(content_of(file_).find("2025-02-28"), std::string::npos);
  // The counts of the messages are since the journal began, not per day.
  EXPECT_EQ(read()["messages"], (Json{{"b", 1}, {"a", 4}}));

  // A clock set back counts on its day and keeps the later ones for when it is right again.
  today_ = day("2025-03-20");
  record(flash("a"));
  today_ = day("2025-03-29");
  kept = read();
  EXPECT_EQ(kept["days"][20], counts_on("2025-03-20", 1, 1));
  EXPECT_EQ(kept["today"], counts_on("2025-03-29", 1, 1));
}

TEST_F(Journal, AFullListOfMessagesLetsGoOfTheOneShownLeastRecently) {
  start({.days = 30, .messages = 3});
  for (const char* id : {"a", "b", "c", "a", "d"}) record(flash(id));
  // "b" was shown least recently once "a" came again.
  EXPECT_EQ(read()["messages"], (Json{{"a", 2}, {"c", 1}, {"d", 1}}));
  EXPECT_EQ(read()["today"], counts_on("2025-03-14", 5, 5)) << "the days count every flash";
  start({.days = 30, .messages = 2});
  EXPECT_EQ(read()["messages"], (Json{{"a", 2}, {"d", 1}})) << "a file kept with a larger bound";
}

// A journal holding the counts of many messages is written at most every half minute, and what
// it held back at the end of the run.
TEST_F(Journal, ALargeJournalHoldsItsWritesBackUntilTheRunEnds) {
  for (int at = 0; at < 500; ++at) record(flash("e" + std::to_string(at)));
  ASSERT_NE(content_of(file_).find("\"e499\""), std::string::npos) << "small: written at once";
  record(flash("e500"));
  record(flash("e0"));
  EXPECT_EQ(content_of(file_).find("\"e500\""), std::string::npos) << "large: held back";
  EXPECT_EQ(read()["messages"]["e500"], 1) << "counted all the same";
  start();
  const Json kept = read();
  EXPECT_EQ(kept["today"], counts_on("2025-03-14", 502, 502));
  EXPECT_EQ(kept["messages"].size(), 501u);
  EXPECT_EQ(kept["messages"]["e0"], 2);
}

// A file that is not a journal of ours, however little differs, is put aside as it was and the
// journal starts again empty; the list and the settings beside it are left as they are.
TEST_F(Journal, ADamagedFileIsPutAsideAndTheJournalStartsAgainAlone) {
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"not JSON", "{\"format\": 1, \"days\": ["},
      {"empty", ""},
      {"another format", R"({"format":2,"days":[],"messages":[]})"},
      {"a member more", R"({"format":1,"days":[],"messages":[],"more":0})"},
      {"a date that is none", R"({"format":1,"days":[["2025-02-30",1,1]],"messages":[]})"},
      {"more whole than shown", R"({"format":1,"days":[["2025-03-14",1,2]],"messages":[]})"},
      {"days out of order",
       R"({"format":1,"days":[["2025-03-14",1,1],["2025-03-13",1,1]],"messages":[]})"},
      {"a negative count", R"({"format":1,"days":[["2025-03-14",-1,0]],"messages":[]})"},
      {"an id twice", R"({"format":1,"days":[],"messages":[["a",1],["a",2]]})"},
      {"an empty id", R"({"format":1,"days":[],"messages":[["",1]]})"},
      {"binary", std::string("\x00\xff\xfe", 3)},
  };
  for (const auto& [what, content] : damaged) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    root_.write("com.example.journal/messages.json", "the list");
    root_.write("com.example.journal/settings.json", "the settings");
    root_.write("com.example.journal/shown_flashes.json", content);
    start();
    const Json kept = read();
    EXPECT_EQ(kept["setAside"], true) << what;
    EXPECT_EQ(kept["today"], counts_on("2025-03-14", 0, 0)) << what;
    EXPECT_EQ(kept["messages"], Json::object()) << what;
    EXPECT_EQ(content_of(folder_ / "shown_flashes.unreadable.json"), content) << what;
    EXPECT_EQ(content_of(folder_ / "messages.json"), "the list") << what;
    EXPECT_EQ(content_of(folder_ / "settings.json"), "the settings") << what;
    // It goes on from zero, and says so for the rest of the run.
    EXPECT_EQ(record(flash("a"))["today"], counts_on("2025-03-14", 1, 1)) << what;
    EXPECT_EQ(read()["setAside"], true) << what;
    start();
    EXPECT_EQ(read()["setAside"], false) << what << ": the new file reads back";
    EXPECT_EQ(read()["messages"], (Json{{"a", 1}})) << what;
  }
}

TEST_F(Journal, AReportThatIsNotOneIsRefusedAndCountsNothing) {
  const std::vector<std::pair<Json, const char*>> refused = {
      {Json::array(), "the report must be an object"},
      {{{"test", false}, {"framesAsked", 1}, {"framesShown", 1}, {"whole", true}},
       "missing argument `id`"},
      {flash(""), "argument `id` must be null or an entry id (a text of 1 to 128 bytes)"},
      {flash(std::string(129, 'x')),
       "argument `id` must be null or an entry id (a text of 1 to 128 bytes)"},
      {{{"id", 7}, {"test", false}, {"framesAsked", 1}, {"framesShown", 1}, {"whole", true}},
       "argument `id` must be null or an entry id (a text of 1 to 128 bytes)"},
      {flash("a", 0, 0, false),
       "argument `framesAsked` must be null or a whole number from 1 to 100000"},
      {flash("a", 1, -1, false),
       "argument `framesShown` must be null or a whole number from 0 to 100000"},
      {flash("a", 1, 100001, false),
       "argument `framesShown` must be null or a whole number from 0 to 100000"},
      {{{"id", "a"}, {"test", false}, {"framesAsked", 1.5}, {"framesShown", 1}, {"whole", true}},
       "argument `framesAsked` must be null or a whole number from 1 to 100000"},
      {{{"id", "a"}, {"test", "no"}, {"framesAsked", 1}, {"framesShown", 1}, {"whole", true}},
       "argument `test` must be true or false"},
      {{{"id", "a"}, {"test", false}, {"framesAsked", 1}, {"framesShown", 1}},
       "missing argument `whole`"},
  };
  for (const auto& [report, message] : refused) {
    const auto answer = call("journal.record", report);
    ASSERT_FALSE(answer) << report.dump();
    EXPECT_EQ(answer.error().message, message) << report.dump();
  }
  EXPECT_EQ(read()["today"], counts_on("2025-03-14", 0, 0));
  EXPECT_FALSE(fs::exists(folder_)) << "nothing was written";
}

// A flash that cannot be written stays counted and goes with the next write; an emptying that
// cannot be written leaves the journal as it was.
TEST_F(Journal, AWriteThatFailsLosesNothing) {
  record(flash("a"));
  const auto size = fs::file_size(file_);
  {
    FileSizeLimit limit(size);
    const Json answer = record(flash("b"));
    // GLib, which writes the file, names no kind for a file past its size limit.
    EXPECT_EQ(answer["refused"], "failed");
    EXPECT_EQ(answer["today"], counts_on("2025-03-14", 2, 2));
  }
  {
    FileSizeLimit limit(10);
    EXPECT_EQ(must("journal.empty"), (Json{{"outcome", "refused"}, {"reason", "failed"}}));
  }
  EXPECT_EQ(read()["today"], counts_on("2025-03-14", 2, 2));
  EXPECT_FALSE(record(flash("a")).contains("refused"));
  start();
  EXPECT_EQ(read()["messages"], (Json{{"b", 1}, {"a", 2}}));
}

TEST_F(Journal, EmptyingForgetsEveryCountAndTheDamage) {
  fs::create_directories(folder_);
  root_.write("com.example.journal/shown_flashes.json", "pas un journal");
  record(flash("a"));
  EXPECT_EQ(must("journal.empty"), (Json{{"outcome", "kept"}}));
  const Json emptied = read();
  EXPECT_EQ(emptied["today"], counts_on("2025-03-14", 0, 0));
  EXPECT_EQ(emptied["messages"], Json::object());
  EXPECT_EQ(emptied["setAside"], false);
  start();
  EXPECT_EQ(read(), emptied);
  EXPECT_EQ(files(), (std::set<std::string>{"shown_flashes.json", "shown_flashes.unreadable.json"}))
      << "what was put aside stays aside";
}

}  // namespace
