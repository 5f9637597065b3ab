// The list and the settings kept between runs, through the commands as the control page calls
// them, against real files in a scratch folder: what was answered kept is what the next opening
// reads, whatever stopped a write half-way, and nothing unreadable is ever deleted.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "runtime/core/call_context.hpp"
#include "services/common/message_list_limits.hpp"
#include "services/kept_data/kept_data_service.hpp"
#include "tests/unit/support/dialog_links.hpp"
#include "tests/unit/support/file_size_limit.hpp"
#include "tests/unit/support/temporary_folder.hpp"

namespace {

using namespace velumetra::runtime;
using velumetra::services::KeptDataService;
using velumetra::test::content_of;
using velumetra::test::DialogLinks;
using velumetra::test::FileSizeLimit;
namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed when the statement ends and a service
// started afterwards finds the whole content. Existing content is truncated. The parent folder has
// to exist already: a failed open is not reported here.
void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A text entry in the form shared by the commands and the list file: three places holding the id,
// the text and whether it is active. Nothing is checked here, so tests also use it to build
// refused entries, such as one with an empty id.
Json entry(const std::string& id, const std::string& text, bool active = true) {
  return Json::array({id, text, active});
}

// Keeps the same three places as a text entry. What marks a picture is that the second place holds
// an object instead of a string. Name and sizes go in unchecked, so a test can pass a width of 0.
Json picture_entry(const std::string& id, const std::string& name, int width, int height,
                   bool active = true) {
  return Json::array({id, {{"image", name}, {"width", width}, {"height", height}}, active});
}

// Entries are passed as a list of entries: a braced list of one would read as that one entry.
using EntryList = std::vector<Json>;

// The vector is converted to Json explicitly, which gives an array for no entry, one entry or
// many. Entries stay in the order given, and that order is part of what the tests compare.
Json list_of(const std::string& id, const std::string& name, const EntryList& entries,
             bool active = true) {
  return {{"id", id}, {"name", name}, {"active", active}, {"entries", Json(entries)}};
}

// Lists of one list, as most tests keep.
Json one_list(const EntryList& entries) {
  return Json::array({list_of("l", "Mes affirmations", entries)});
}

// The entries of the first list.
Json first_entries(const Json& list_answer) {
  // Needs an answer whose state is kept and which holds at least one list. An answer of state none
  // or unreadable carries no lists to index.
  return list_answer["lists"][0]["entries"];
}

// Picture names the service accepts: 64 characters and an image extension. Names of other forms,
// such as photo.png or ../x.png, are used below as the ones it turns down.
const std::string kPictureA = std::string(64, 'a') + ".png";
const std::string kPictureB = std::string(64, 'b') + ".webp";

// Compared as a whole object, so an answer with an additional field, such as a reason, would not
// equal it.
const Json kKept = {{"outcome", "kept"}};

// Gives each test its own scratch root and a service reached through its registered commands. The
// files under folder_ are what carries over from one start() to the next; the service and the
// registry are replaced each time. Tests damage or measure those files directly between calls.
class KeptData : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string of our own
    // rather than a literal or a temporary.
    std::string pattern = (fs::temp_directory_path() / "velumetra-kept-data-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    // Named but not created: the first test checks that opening leaves it absent, and tests that
    // plant files create it themselves.
    folder_ = root_ / "com.example.kept";
    start();
  }
  void TearDown() override {
    // The overload taking an error code does not throw on a file system error, so a failed
    // clean-up does not turn into a test failure.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A new run of the program: a fresh service over the same folder.
  void start() {
    // The assignment builds the new service before it destroys the old one. The registry is then
    // emptied before registering, so no command bound to the old service stays callable.
    service_ = std::make_unique<KeptDataService>(folder_);
    registry_ = CommandRegistry();
    service_->register_commands(registry_);
  }

  // Runs the command directly on the test's thread and hands back its raw result, error included.
  // The name has to be a registered one, because the pointer from find is used without a check.
  Result<Json> call(const char* name, const Json& args = Json::object()) {
    CallContext context("main", 1, stop_.get_token(), links_);
    return registry_.find(name)->run(args, context);
  }
  // Fails the test when the command answers with an error, but not when it answers with the
  // outcome "refused": that is a normal value, which the caller compares. After an error it
  // returns a null Json, so the test goes on and its later comparisons fail too.
  Json must(const char* name, const Json& args = Json::object()) {
    auto answer = call(name, args);
    // The streamed text is evaluated only when the expectation fails, so error() is not asked of a
    // successful answer.
    EXPECT_TRUE(answer) << name << ": " << answer.error().message;
    return answer ? answer.value() : Json();
  }
  // Wraps the change in the argument object the command expects. As it goes through must, it suits
  // changes of a valid form; malformed ones are sent with call.
  Json change(const Json& change) { return must("kept_data.change_list", {{"change", change}}); }
  // The list the next start reads.
  Json reopened_list() {
    // Restarting first is what makes this a test of the files: the list has to come from disk, not
    // from what the previous service held in memory.
    start();
    return must("kept_data.open")["list"];
  }
  // Bare names of everything directly in the folder. Comparing the whole set also catches a
  // temporary or an extra copy left behind, and a set makes the directory's own order irrelevant.
  // The folder has to exist, otherwise the iterator throws.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder_)) names.insert(item.path().filename());
    return names;
  }
  fs::path file(const char* name) const { return folder_ / name; }

  // The root is what TearDown removes; folder_ lies one level below it and is the only path the
  // service is given. A test can therefore delete folder_ and begin again within the same root.
  fs::path root_;
  fs::path folder_;

 private:
  // Declared before the registry, so it is destroyed after it: the registered commands go away
  // while the service they were registered by still exists.
  std::unique_ptr<KeptDataService> service_;
  CommandRegistry registry_;
  std::shared_ptr<DialogLinks> links_ = std::make_shared<DialogLinks>();
  // No stop is ever requested on it, so its token never tells a command to give up.
  std::stop_source stop_;
};

// Covers the two answers before anything is kept and the single adoption that follows. The second
// adoption is well formed, so it gets a refused outcome with a reason rather than an error.
TEST_F(KeptData, AFirstStartFindsNothingAndTheAdoptedListIsKeptOnce) {
  const Json opened = must("kept_data.open");
  EXPECT_EQ(opened["list"], (Json{{"state", "none"}}));
  EXPECT_EQ(opened["settings"], (Json{{"state", "none"}}));
  // Compared with the shared constants instead of literal numbers, so the test checks that the
  // page is told the limits in force, whatever they are.
  EXPECT_EQ(opened["limits"], (Json{{"messages", velumetra::services::kListLimits.messages},
                                    {"bytes", velumetra::services::kListLimits.bytes},
                                    {"lists", velumetra::services::kListLimits.lists}}));
  EXPECT_FALSE(fs::exists(folder_)) << "opening writes nothing";

  // Mixes accents, guillemets, an emoji, an inactive entry, a picture and an inactive list, so the
  // later comparison would show any of these being lost or altered on the way to disk and back.
  const Json lists = {
      list_of("l", "Mes affirmations", {entry("a", "Je suis là"), entry("b", "« Été » 😊", false)}),
      list_of("m", "Sport", {picture_entry("c", kPictureA, 640, 480)}, false)};
  EXPECT_EQ(must("kept_data.adopt_list", {{"lists", lists}}), kKept);
  // A second page, or one loaded again, cannot write its own list over the kept one.
  EXPECT_EQ(must("kept_data.adopt_list", {{"lists", one_list({entry("z", "Autre")})}}),
            (Json{{"outcome", "refused"}, {"reason", "already-kept"}}));
  // The first adoption is what comes back, entry z of the second one nowhere in it. setAside is
  // false because nothing unreadable was met.
  EXPECT_EQ(reopened_list(), (Json{{"state", "kept"}, {"lists", lists}, {"setAside", false}}));
  // Read and write for the owner and nothing for anyone else, which is mode 0600. The mask leaves
  // out special bits such as setuid.
  EXPECT_EQ(fs::status(file("messages.json")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// Uses each kind of entry change at least once, among them an id that is removed and then added
// again, so the order of replay matters: playing the second add before the removal would lose b.
TEST_F(KeptData, EveryKeptChangeIsThereAtTheNextStartInItsOrder) {
  must("kept_data.open");
  must("kept_data.adopt_list", {{"lists", one_list({entry("a", "Un"), entry("b", "Deux")})}});
  EXPECT_EQ(change({{"add", {entry("c", "Trois"), entry("d", "Quatre", false)}}, {"list", "l"}}),
            kKept);
  EXPECT_EQ(change({{"switch", "a"}, {"active", false}}), kKept);
  EXPECT_EQ(change({{"edit", "c"}, {"text", "Trois, réécrit"}}), kKept);
  EXPECT_EQ(change({{"remove", "b"}}), kKept);
  EXPECT_EQ(change({{"add", {entry("b", "Deux, revenu")}}, {"list", "l"}}), kKept);
  EXPECT_EQ(change({{"switch", "d"}, {"active", true}}), kKept);
  // From a, b the changes lead to a, c, d, b. Additions go to the end, a switch or an edit leaves
  // an entry in its place, and b comes back last rather than in its old second place.
  const Json expected = {entry("a", "Un", false), entry("c", "Trois, réécrit"),
                         entry("d", "Quatre"), entry("b", "Deux, revenu")};
  EXPECT_EQ(first_entries(reopened_list()), expected);
  // Played again at each start until folded in: the same list every time.
  EXPECT_EQ(first_entries(reopened_list()), expected);
}

// A change costs one line, whatever the list's length; the lines are folded into the list once
// they weigh as much as half of it (and at least 1 MiB), and the list read is the same before
// and after.
TEST_F(KeptData, TheJournalIsFoldedIntoTheListWhenItGrowsLong) {
  must("kept_data.open");
  // 8000 entries of about 318 bytes make a list of about 2.5 MB. Half of that is about 1.27 MB,
  // above the 1 MiB floor, so half the list is the threshold that applies here.
  Json list = Json::array();
  for (int at = 0; at < 8000; ++at)
    list.push_back(entry("e" + std::to_string(at), std::string(300, 'x')));
  must("kept_data.adopt_list", {{"lists", one_list(list.get<EntryList>())}});
  const std::string long_text(4000, 'y');
  std::uintmax_t longest = 0;
  // Each edit adds a journal line of a little over 4000 bytes, so 400 of them come to about 1.6
  // MB. That is more than the 1.27 MB threshold, so the journal has to be folded during the loop.
  for (int round = 0; round < 400; ++round) {
    const auto id = "e" + std::to_string(round);
    ASSERT_EQ(change({{"edit", id}, {"text", long_text + std::to_string(round)}}), kKept);
    // The expected list is edited in step with the service, so the comparison at the end covers
    // edits made before the fold as well as those made after it.
    list[round][1] = long_text + std::to_string(round);
    // The size is taken after every change, because the peak just before a fold cannot be seen
    // from the final file.
    longest = std::max(longest, fs::file_size(file("messages.journal")));
  }
  const auto list_size = fs::file_size(file("messages.json"));
  // Confirms the premise of the test: if half the list were below 1 MiB, the floor would decide
  // and the bound on the next line would not apply.
  ASSERT_GT(list_size / 2, 1024u * 1024u);
  // The 5000 bytes leave room for one more line, a little over 4000 bytes, since the journal may
  // pass the threshold by the change that triggers the fold.
  EXPECT_LE(longest, list_size / 2 + 5000) << "folded in before it grew past half the list";
  // A journal that had only ever grown would end at its longest, so ending shorter proves that a
  // fold took place.
  EXPECT_LT(fs::file_size(file("messages.journal")), longest);
  EXPECT_EQ(first_entries(reopened_list()), list);
  // Folding leaves no temporary file behind and puts nothing aside.
  EXPECT_EQ(files(), (std::set<std::string>{"messages.json", "messages.journal"}));
}

// Covers both kinds of write, a line appended to the journal and a whole first list. In each case
// the refusal has to leave the files as if the call had not been made, and the next write has to
// succeed once there is room.
TEST_F(KeptData, AChangeThatCannotBeWrittenWholeIsRefusedAndLeavesNoTrace) {
  must("kept_data.open");
  must("kept_data.adopt_list", {{"lists", one_list({entry("a", "Un")})}});
  ASSERT_EQ(change({{"switch", "a"}, {"active", false}}), kKept);
  // The exact bytes are kept for comparison, and their count sets the limit: ten bytes more than
  // now, far less than the line holding 200 characters needs.
  const auto journal_before = content_of(file("messages.journal"));
  {
    // Room for part of the next line only.
    FileSizeLimit limit(journal_before.size() + 10);
    EXPECT_EQ(change({{"add", {entry("b", std::string(200, 'z'))}}}),
              (Json{{"outcome", "refused"}, {"reason", "full"}}));
  }
  // Had the first ten bytes stayed, the next line would be appended to them and both changes would
  // be unreadable.
  EXPECT_EQ(content_of(file("messages.journal")), journal_before) << "the half line is taken back";
  // The next change is whole, and joins nothing.
  EXPECT_EQ(change({{"add", {entry("c", "Trois")}}}), kKept);
  // Entry b is absent because its change was refused, while a and c show that the lines on either
  // side of the refused one are read.
  EXPECT_EQ(first_entries(reopened_list()), (Json{entry("a", "Un", false), entry("c", "Trois")}));

  // A first list that cannot be written is not kept, and a later one can be.
  fs::remove_all(folder_);
  // A fresh service is needed because the previous one has already had a list adopted; over the
  // deleted folder the new one starts from nothing.
  start();
  must("kept_data.open");
  {
    // Sixteen bytes cannot hold a list with a text of 100 characters, so the write stops part-way.
    FileSizeLimit limit(16);
    EXPECT_EQ(must("kept_data.adopt_list",
                   {{"lists", one_list({entry("a", std::string(100, 'a'))})}})["outcome"],
              "refused");
  }
  // State none, not unreadable: a partly written first list must not be left where the next
  // opening would read it as a damaged one.
  EXPECT_EQ(reopened_list(), (Json{{"state", "none"}}));
}

// What a crash leaves: a last line cut short was never answered, so it is no change; the next
// change does not join it.
TEST_F(KeptData, ALastLineCutShortIsNoChangeAndTheNextOneIsWhole) {
  // The list and one complete change come first, so the test can tell dropping the cut line from
  // dropping the whole journal.
  must("kept_data.open");
  must("kept_data.adopt_list", {{"lists", one_list({entry("a", "Un")})}});
  change({{"switch", "a"}, {"active", false}});
  // Appends JSON that breaks off inside a string, with no line end, behind the service's back. The
  // restart that follows makes the service meet it as it would after a crash.
  std::ofstream(file("messages.journal"), std::ios::app) << R"({"add":[["b","De)";
  start();
  // The complete switch of a still counts, and setAside is false: a cut last line is expected
  // after a crash and is not treated as damage worth copying.
  EXPECT_EQ(must("kept_data.open")["list"], (Json{{"state", "kept"},
                                                  {"lists", one_list({entry("a", "Un", false)})},
                                                  {"setAside", false}}));
  change({{"add", {entry("c", "Trois")}}, {"list", "l"}});
  // If the new line had been appended straight after the cut one, the two would form a single
  // unreadable line and c would be missing here.
  EXPECT_EQ(first_entries(reopened_list()), (Json{entry("a", "Un", false), entry("c", "Trois")}));
}

// Each case plants files, opens them and checks three things: the answer, the exact set of files
// afterwards and the bytes of the copies. It then goes on using the service, to show that it is
// left in a working state.
TEST_F(KeptData, WhatCannotBeReadIsPutAsideAndTheRestKept) {
  // The list and journal are raw file contents, an empty journal meaning that no such file is
  // planted. The names are the complete content of the folder after opening, not just the files
  // that must be there.
  struct Case {
    const char* what;
    std::string list;
    std::string journal;
    Json answer;
    std::set<std::string> files;
  };
  const std::string good_list =
      R"({"format":2,"generation":4,"lists":[{"id":"l","name":"Mes affirmations","active":true,"entries":[["a","Un",true],["b","Deux",false]]}]})";
  // The journal's first line ties it to a list by its generation. Here it matches the 4 in the
  // lists below; the case with generation 3 shows that a journal which does not match is ignored
  // without being called damage.
  const std::string header = "{\"format\":2,\"generation\":4}\n";
  // Stops right after the width key, so that each use supplies its own width and height: with 0
  // the entry is dropped, with 5 it is kept.
  const std::string picture = R"({"image":")" + kPictureA + R"(","width":)";
  // What good_list holds when no change is played over it, which is the result both for a stale
  // journal and for none at all.
  const Json both = one_list({entry("a", "Un"), entry("b", "Deux", false)});
  // Damage is handled at the smallest level. A file that is not JSON or is of another format goes
  // aside whole. A bad entry or list is dropped alone: of a, b, the one with no id, c, d, e, f and
  // g, only a, d and f survive. Of two equal ids the first wins, even across lists. A bad journal
  // line is skipped and later ones still count, so b is removed after four unusable lines.
  const Case cases[] = {
      {"a list that is not JSON",
       R"({"format":2,"generation":4,"lis)",
       header,
       {{"state", "unreadable"}, {"setAside", true}},
       {"messages.unreadable.json", "messages.unreadable.journal"}},
      {"a list of another format",
       R"({"format":3,"generation":4,"lists":[]})",
       "",
       {{"state", "unreadable"}, {"setAside", true}},
       {"messages.unreadable.json"}},
      {"entries of the wrong form",
       R"({"format":2,"generation":4,"lists":[{"id":"l","name":"Mes affirmations","active":true,"entries":[["a","Un",true],["b",2,true],["","Vide",true],["c","Trois","oui"],["d","Quatre",false],["e",)" +
           picture + R"(0,"height":5},true],["f",)" + picture +
           R"(5,"height":5},true],["g",{"image":"../x.png","width":5,"height":5},true]]}]})",
       header,
       {{"state", "kept"},
        {"lists", one_list({entry("a", "Un"), entry("d", "Quatre", false),
                            picture_entry("f", kPictureA, 5, 5)})},
        {"setAside", true}},
       {"messages.json", "messages.journal", "messages.unreadable.json"}},
      {"lists of the wrong form, and one id twice",
       R"({"format":2,"generation":4,"lists":[{"id":"l","name":"Mes affirmations","active":true,"entries":[["a","Un",true]]},{"name":"Sans id","active":true,"entries":[]},{"id":"m","name":"Sport","active":"oui","entries":[]},{"id":"l","name":"Encore","active":true,"entries":[]},{"id":"n","name":"Deux","active":false,"entries":[["a","Doublon",true],["b","Deux",true]]}]})",
       header,
       {{"state", "kept"},
        {"lists",
         {list_of("l", "Mes affirmations", {entry("a", "Un")}),
          list_of("n", "Deux", {entry("b", "Deux")}, false)}},
        {"setAside", true}},
       {"messages.json", "messages.journal", "messages.unreadable.json"}},
      {"a journal line that is no change, one for an unknown entry or list",
       good_list,
       header + "{\"switch\":\"a\",\"active\":false}\nnot "
                "json\n{\"remove\":\"zz\"}\n{\"renameList\":\"zz\",\"name\":\"X\"}\n"
                "{\"add\":[[\"c\",\"Trois\",true]],\"list\":\"zz\"}\n{\"remove\":\"b\"}\n",
       {{"state", "kept"}, {"lists", one_list({entry("a", "Un", false)})}, {"setAside", true}},
       {"messages.json", "messages.journal", "messages.unreadable.journal"}},
      {"a journal of an earlier generation is not played again",
       good_list,
       "{\"format\":2,\"generation\":3}\n{\"remove\":\"a\"}\n",
       {{"state", "kept"}, {"lists", both}, {"setAside", false}},
       {"messages.json", "messages.journal"}},
      {"no journal at all",
       good_list,
       "",
       {{"state", "kept"}, {"lists", both}, {"setAside", false}},
       {"messages.json", "messages.journal"}},
  };
  for (const auto& [what, list, journal, answer, names] : cases) {
    SCOPED_TRACE(what);
    fs::remove_all(folder_);
    // The folder was just deleted so that copies from the previous case cannot affect names or
    // contents, and write_file does not create it.
    fs::create_directories(folder_);
    write_file(file("messages.json"), list);
    if (!journal.empty()) write_file(file("messages.journal"), journal);
    start();
    EXPECT_EQ(must("kept_data.open")["list"], answer);
    // A file is copied aside only if something in it was unusable: with bad entries but a good
    // journal, the list alone has a copy.
    EXPECT_EQ(files(), names);
    // The copies hold exactly what could not be read.
    if (names.contains("messages.unreadable.json")) {
      // The copy is the complete original file, including the parts that could be read, and not an
      // extract of the bad ones.
      EXPECT_EQ(content_of(file("messages.unreadable.json")), list);
    }
    if (names.contains("messages.unreadable.journal")) {
      EXPECT_EQ(content_of(file("messages.unreadable.journal")), journal);
    }
    // The list answered is the list kept: it takes changes, and reads the same again.
    if (answer["state"] == "kept") {
      // List l comes first in every kept case, so the new entry can be expected at the end of list
      // 0.
      EXPECT_EQ(change({{"add", {entry("n1", "Nouveau")}}, {"list", "l"}}), kKept);
      Json expected = answer["lists"];
      expected[0]["entries"].push_back(entry("n1", "Nouveau"));
      // setAside is false this time: the first opening left files that read cleanly, so the same
      // damage is not reported or copied again.
      EXPECT_EQ(reopened_list(),
                (Json{{"state", "kept"}, {"lists", expected}, {"setAside", false}}));
    } else {
      // After an unreadable list nothing counts as kept, so adopting is accepted instead of being
      // refused as already-kept.
      EXPECT_EQ(must("kept_data.adopt_list", {{"lists", one_list({entry("n1", "Nouveau")})}}),
                kKept);
    }
  }
}

// What an earlier version kept, its one list and the changes it journalled, loads as the first
// list, « Mes affirmations », and is written again in today's form, taking today's changes.
TEST_F(KeptData, AListKeptByAnEarlierVersionLoadsAsTheFirstList) {
  // Only the entries are given, because the list around them is the same in every case; set_aside
  // says whether opening had to put something aside.
  struct Case {
    const char* what;
    std::string list;
    std::string journal;
    EntryList entries;
    bool set_aside;
  };
  // Format 1 has its entries directly at the top, with no lists, ids of lists or names of lists.
  // Those have to be supplied when it is loaded.
  const std::string list =
      R"({"format":1,"generation":7,"entries":[["a","Un",true],["b","Deux",false],["c","Trois",true]]})";
  const std::string header = "{\"format\":1,\"generation\":7}\n";
  // In the second case d is added, a edited, b switched on and c removed, which leaves a, b, d;
  // the last line is cut short and dropped without a copy. In the fourth, a picture is valid today
  // but not in format 1, so it is dropped and the file is put aside.
  const Case cases[] = {
      {"its list alone",
       list,
       "",
       {entry("a", "Un"), entry("b", "Deux", false), entry("c", "Trois")},
       false},
      {"its journal played over it",
       list,
       header + R"({"add":[["d","Quatre",true]]})"
                "\n"
                R"({"edit":"a","text":"Un, réécrit"})"
                "\n"
                R"({"switch":"b","active":true})"
                "\n"
                R"({"remove":"c"})"
                "\n"
                R"({"add":[["e","Cin)",
       {entry("a", "Un, réécrit"), entry("b", "Deux"), entry("d", "Quatre")},
       false},
      {"a journal of another generation",
       list,
       "{\"format\":1,\"generation\":6}\n{\"remove\":\"a\"}\n",
       {entry("a", "Un"), entry("b", "Deux", false), entry("c", "Trois")},
       false},
      {"an entry it could not have written",
       R"({"format":1,"generation":7,"entries":[["a","Un",true],["p",{"image":")" + kPictureA +
           R"(","width":5,"height":5},true]]})",
       header,
       {entry("a", "Un")},
       true},
  };
  for (const auto& [what, kept_list, journal, entries, set_aside] : cases) {
    SCOPED_TRACE(what);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write_file(file("messages.json"), kept_list);
    if (!journal.empty()) write_file(file("messages.journal"), journal);
    start();
    // The id "first" does not come from the file. It is the fixed id given to the converted list,
    // and the rename below relies on it.
    const Json lists = Json::array({list_of("first", "Mes affirmations", entries)});
    EXPECT_EQ(must("kept_data.open")["list"],
              (Json{{"state", "kept"}, {"lists", lists}, {"setAside", set_aside}}));
    // Both files are rewritten by the opening itself, before any change is made. Parsing the whole
    // journal as one JSON value works because it holds nothing but its header at this point.
    EXPECT_EQ(Json::parse(content_of(file("messages.json")))["format"], 2);
    EXPECT_EQ(Json::parse(content_of(file("messages.journal")))["format"], 2);
    EXPECT_EQ(change({{"renameList", "first"}, {"name", "Les miennes"}}), kKept);
    Json renamed = lists;
    renamed[0]["name"] = "Les miennes";
    // The second opening reads the new format with the rename played over it, and set_aside from
    // the first opening does not come back.
    EXPECT_EQ(reopened_list(), (Json{{"state", "kept"}, {"lists", renamed}, {"setAside", false}}));
  }
}

// Changes to the lists themselves; an entry's change names no list, since ids are unique across
// all of them, and a removed list takes its entries with it.
TEST_F(KeptData, ListsAreMadeRenamedSwitchedAndRemovedWithTheirEntries) {
  must("kept_data.open");
  must("kept_data.adopt_list", {{"lists", one_list({entry("a", "Un")})}});
  // The changes build on each other, so their order matters: a list is made before entries are
  // added to it, and o is removed only after it has received d. The height of 8192 is accepted
  // here, while 9000 is refused in a later test.
  const Json changes[] = {
      {{"newList", "m"}, {"name", "Sport"}, {"active", true}},
      {{"add", {entry("b", "Je cours"), picture_entry("p", kPictureA, 800, 600)}}, {"list", "m"}},
      {{"newList", "n"}, {"name", "Travail"}, {"active", false}},
      {{"add", {picture_entry("q", kPictureB, 10, 8192)}}, {"list", "n"}},
      {{"switch", "p"}, {"active", false}},
      {{"renameList", "m"}, {"name", "« Sport » du matin"}},
      {{"switchList", "l"}, {"active", false}},
      // Earlier versions' form: the first list.
      {{"add", {entry("c", "Deux")}}},
      {{"newList", "o"}, {"name", "Passager"}, {"active", true}},
      {{"add", {entry("d", "Bientôt parti")}}, {"list", "o"}},
      {{"removeList", "o"}},
  };
  for (const auto& one : changes) EXPECT_EQ(change(one), kKept) << one.dump();
  // Entry c went to l although its change named no list. List o is gone and d with it, and the
  // renamed list keeps its id, its place and its entries.
  const Json expected = {
      list_of("l", "Mes affirmations", {entry("a", "Un"), entry("c", "Deux")}, false),
      list_of("m", "« Sport » du matin",
              {entry("b", "Je cours"), picture_entry("p", kPictureA, 800, 600, false)}),
      list_of("n", "Travail", {picture_entry("q", kPictureB, 10, 8192)}, false)};
  EXPECT_EQ(reopened_list(), (Json{{"state", "kept"}, {"lists", expected}, {"setAside", false}}));

  // What does not fit the lists is left out at the next opening, and its journal copied aside.
  EXPECT_EQ(change({{"edit", "p"}, {"text", "Une image n'a pas de texte"}}), kKept);
  EXPECT_EQ(change({{"add", {entry("d", "Revenu")}}, {"list", "o"}}), kKept);
  EXPECT_EQ(change({{"newList", "m"}, {"name", "Encore"}, {"active", true}}), kKept);
  // The lists are exactly as before, so the misfits changed nothing, and setAside reports that a
  // copy was made.
  EXPECT_EQ(reopened_list(), (Json{{"state", "kept"}, {"lists", expected}, {"setAside", true}}));
  EXPECT_TRUE(fs::exists(file("messages.unreadable.journal")));
}

// Opens two different damaged files one after the other in the same folder, so the second copy
// finds the plain name already taken.
TEST_F(KeptData, ASecondDamageIsCopiedBesideTheFirstOneNeverOverIt) {
  fs::create_directories(folder_);
  write_file(file("messages.json"), "premier");
  must("kept_data.open");
  // The first opening has moved the damaged file away, so this plants a new one; the restart makes
  // the next opening read it.
  write_file(file("messages.json"), "deuxième");
  start();
  must("kept_data.open");
  EXPECT_EQ(content_of(file("messages.unreadable.json")), "premier");
  // The number goes before the extension and starts at 2, the unnumbered copy being the first.
  EXPECT_EQ(content_of(file("messages.unreadable.2.json")), "deuxième");
}

TEST_F(KeptData, SettingsAreKeptWholeAndAnUnreadableFileGoesAside) {
  // A number, an array and a string together, to show that the value comes back as it was given.
  // No opening comes before the first write, so writing settings does not depend on one.
  const Json settings = {
      {"durationMs", 12}, {"positions", {true, false, true}}, {"color", "#ffffff"}};
  EXPECT_EQ(must("kept_data.write_settings", {{"settings", settings}}), kKept);
  start();
  EXPECT_EQ(must("kept_data.open")["settings"], (Json{{"state", "kept"}, {"value", settings}}));

  // The page could not read all of it: a copy goes aside before it is replaced.
  const auto before = content_of(file("settings.json"));
  // With keepCopy the file as it stood is copied before the new settings replace it. The file
  // itself is perfectly readable: the page asks for the copy, not the service.
  EXPECT_EQ(
      must("kept_data.write_settings", {{"settings", {{"durationMs", 20}}}, {"keepCopy", true}}),
      kKept);
  EXPECT_EQ(content_of(file("settings.unreadable.json")), before);

  // Valid JSON, but the settings are an array where an object is required, so the form is checked
  // as well as the syntax.
  write_file(file("settings.json"), "{\"format\":1,\"settings\":[1]}");
  start();
  EXPECT_EQ(must("kept_data.open")["settings"],
            (Json{{"state", "unreadable"}, {"setAside", true}}));
  // The unnumbered name is already held by the copy that keepCopy asked for, so both reasons for a
  // copy share one numbering.
  EXPECT_EQ(content_of(file("settings.unreadable.2.json")), "{\"format\":1,\"settings\":[1]}");
  // Unreadable settings are moved away rather than copied, which leaves no settings file for the
  // refused write below to fall back on.
  EXPECT_FALSE(fs::exists(file("settings.json")));

  {
    FileSizeLimit limit(8);
    EXPECT_EQ(must("kept_data.write_settings", {{"settings", settings}})["outcome"], "refused");
  }
  EXPECT_FALSE(fs::exists(file("settings.json"))) << "a refused write leaves nothing";
}

// Malformed calls answer with an error, unlike well-formed ones that cannot be carried out, which
// answer with a refused outcome. The journal is compared at the end to show that none of the
// attempts wrote a line.
TEST_F(KeptData, CallsOfNoKnownFormFailAndWriteNothing) {
  must("kept_data.open");
  must("kept_data.adopt_list", {{"lists", one_list({entry("a", "Un")})}});
  const auto journal = content_of(file("messages.journal"));
  // Covers missing and empty objects, values of the wrong type, empty ids, an id repeated within
  // one addition, two kinds of change in one, and fields that are missing or do not belong.
  // Pictures fail on a bad name, a width of 0, a height of 9000 and a missing height.
  const Json changes[] = {
      Json::object(),
      {{"add", "a"}},
      {{"add", {Json::array({"b", "Deux"})}}},
      {{"add", {entry("", "Sans id")}}},
      {{"add", {entry("b", "Deux"), entry("b", "Deux encore")}}},
      {{"edit", "a"}},
      {{"edit", "a"}, {"text", 3}},
      {{"switch", "a"}, {"active", "oui"}},
      {{"remove", 1}},
      {{"remove", "a"}, {"edit", "a"}},
      {{"add", {entry("b", "Deux")}}, {"list", ""}},
      {{"add", {picture_entry("b", "photo.png", 5, 5)}}},
      {{"add", {picture_entry("b", kPictureA, 0, 5)}}},
      {{"add", {picture_entry("b", kPictureA, 5, 9000)}}},
      {{"add", {Json::array({"b", {{"image", kPictureA}, {"width", 5}}, true})}}},
      {{"newList", "m"}, {"name", "Sport"}},
      {{"newList", ""}, {"name", "Sport"}, {"active", true}},
      {{"renameList", "m"}, {"name", 3}},
      {{"switchList", "m"}, {"active", "oui"}},
      {{"removeList", "m"}, {"name", "Sport"}},
  };
  for (const auto& bad : changes) {
    SCOPED_TRACE(bad.dump());
    EXPECT_FALSE(call("kept_data.change_list", {{"change", bad}}));
  }
  EXPECT_FALSE(call("kept_data.change_list"));
  // A list is already kept, yet these calls get an error and not the already-kept refusal, so the
  // form is checked first.
  EXPECT_FALSE(call("kept_data.adopt_list", {{"lists", "Un"}}));
  // Lists handed over whole are taken whole or not at all.
  EXPECT_FALSE(call("kept_data.adopt_list", {{"entries", {entry("b", "Deux")}}}));
  // Each list is valid alone. The call fails because b appears in both, and ids have to be unique
  // across all the lists.
  EXPECT_FALSE(call("kept_data.adopt_list", {{"lists",
                                              {list_of("m", "A", {entry("b", "Deux")}),
                                               list_of("n", "B", {entry("b", "Deux encore")})}}}));
  EXPECT_FALSE(
      call("kept_data.adopt_list",
           {{"lists", {list_of("m", "A", {entry("b", "Deux"), Json::array({"c", 3, true})})}}}));
  EXPECT_FALSE(call("kept_data.write_settings", {{"settings", {1, 2}}}));
  EXPECT_FALSE(
      call("kept_data.write_settings", {{"settings", Json::object()}, {"keepCopy", "oui"}}));
  EXPECT_EQ(content_of(file("messages.journal")), journal);
}

// Tries both ends of each range and the values just outside them: opacity runs from 10 to 100 and
// imageSize from 5 to 90, both ends included.
TEST_F(KeptData, TheBoundedSettingsAreKeptOnlyWithinTheirBounds) {
  must("kept_data.open");
  const Json kept = {
      {"order", "no-repeat"}, {"opacity", 10}, {"imageSize", 90}, {"durationMs", 12}};
  EXPECT_EQ(must("kept_data.write_settings", {{"settings", kept}}), kKept);
  EXPECT_EQ(must("kept_data.write_settings",
                 {{"settings", {{"order", "random"}, {"opacity", 100}, {"imageSize", 5}}}}),
            kKept);
  const auto before = content_of(file("settings.json"));
  // Besides 9, 101, 4 and 91 there are a fraction, a number given as text, a negative and a null.
  // The largest 64-bit unsigned value would become -1 if it were converted to a signed one, so it
  // has to be refused as it stands.
  const Json refused[] = {
      {{"order", "shuffle"}},   {{"order", 1}},
      {{"opacity", 9}},         {{"opacity", 101}},
      {{"opacity", 55.5}},      {{"opacity", "55"}},
      {{"opacity", -20}},       {{"imageSize", 4}},
      {{"imageSize", 91}},      {{"imageSize", 18446744073709551615ULL}},
      {{"imageSize", nullptr}},
  };
  for (const auto& bad : refused) {
    SCOPED_TRACE(bad.dump());
    const auto answer = call("kept_data.write_settings", {{"settings", bad}});
    // Stops the test here if the call succeeded, since the lines below read the error.
    ASSERT_FALSE(answer);
    // Each refused object holds a single setting, so its first key is the one the message has to
    // name.
    const auto name = bad.begin().key();
    EXPECT_NE(answer.error().message.find("`" + name + "`"), std::string::npos)
        << answer.error().message;
  }
  EXPECT_EQ(content_of(file("settings.json")), before) << "a refused write changes nothing";
}

}  // namespace
