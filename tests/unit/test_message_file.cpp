// Reading and writing the message file, and the two commands as a page calls
// them, with the desktop's dialog answered by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "runtime/core/call_context.hpp"
#include "services/common/bounded_read.hpp"
#include "services/message_file/message_file_service.hpp"
#include "services/message_file/message_lines.hpp"
#include "tests/unit/support/dialog_links.hpp"
#include "tests/unit/support/temporary_folder.hpp"

namespace {

using namespace velumetra::runtime;
using namespace velumetra::services::message_file;
using velumetra::services::MessageFileService;
using velumetra::services::read_at_most;
using velumetra::test::content_of;
using velumetra::test::DialogLinks;
using velumetra::test::TemporaryFolder;
namespace fs = std::filesystem;

const std::vector<std::string> kDefaultTexts = {
    "Je suis en excellente santé",
    "Je rééquilibre mon énergie intérieure",
    "Je clarifie ma mission de vie",
    "Chaque jour, je vais de mieux en mieux",
    "Les pensées positives prennent la première place",
    "Je mérite ce qu'il y a de meilleur",
    "Mon corps se régénère à chaque instant",
};

std::string numbered_lines(std::size_t count, const std::string& end = "\n") {
  std::string text;
  for (std::size_t line = 1; line <= count; ++line) text += "ligne " + std::to_string(line) + end;
  return text;
}

std::string describe(const std::variant<Lines, Refusal>& read) {
  if (const auto* refusal = std::get_if<Refusal>(&read)) return refusal_name(*refusal);
  const auto& lines = std::get<Lines>(read);
  std::string text = std::to_string(lines.size()) + " lines:";
  for (std::size_t at = 0; at < lines.size() && at < 6; ++at) text += " [" + lines[at] + "]";
  return text;
}

TEST(MessageLines, TheDefaultListComesBackAsItWent) {
  const auto file = write_lines(kDefaultTexts);
  EXPECT_TRUE(file.starts_with("Je suis en excellente santé\nJe rééquilibre")) << file;
  EXPECT_TRUE(file.ends_with("\nMon corps se régénère à chaque instant\n")) << file;
  const auto read = read_lines(file);
  ASSERT_TRUE(std::holds_alternative<Lines>(read)) << describe(read);
  EXPECT_EQ(std::get<Lines>(read), kDefaultTexts);
}

TEST(MessageLines, ALineBreakInsideATextDoesNotSplitItOnTheWayBack) {
  EXPECT_EQ(write_lines({"un\ndeux", "trois\r\nquatre", ""}), "un deux\ntrois  quatre\n\n");
  EXPECT_EQ(write_lines({}), "");
}

TEST(MessageLines, ReadsTheFormsAFileComesInAndRefusesWhatIsNotAList) {
  struct Case {
    const char* what;
    std::string content;
    std::variant<Lines, Refusal> expected;
  };
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20);
  const std::string utf16(
      "\xFF\xFE"
      "J\0e\0\n\0",
      8);
  const Case cases[] = {
      {"empty", "", Lines{}},
      {"only blank lines (kept: the page skips them)", "\n  \n\t\n", Lines{"", "  ", "\t"}},
      {"LF ends", "un\ndeux\n", Lines{"un", "deux"}},
      {"CRLF ends", "un\r\ndeux\r\n", Lines{"un", "deux"}},
      {"lone CR ends", "un\rdeux\r", Lines{"un", "deux"}},
      {"mixed ends", "un\r\ndeux\ntrois\rquatre", Lines{"un", "deux", "trois", "quatre"}},
      {"CR then blank LF line", "un\r\r\ndeux", Lines{"un", "", "deux"}},
      {"no end on the last line", "un\ndeux", Lines{"un", "deux"}},
      {"a byte-order mark", "\xEF\xBB\xBFJe suis\r\nIci\r\n", Lines{"Je suis", "Ici"}},
      {"only a byte-order mark", "\xEF\xBB\xBF", Lines{}},
      {"a mark further on is text",
       "un\n\xEF\xBB\xBF"
       "deux",
       Lines{"un",
             "\xEF\xBB\xBF"
             "deux"}},
      {"accents, guillemets, emoji", "« Été » 😊\n", Lines{"« Été » 😊"}},
      {"binary (an image)", png, Refusal::not_text},
      {"UTF-16", utf16, Refusal::not_text},
      {"a NUL in a text", std::string("un\0deux\n", 8), Refusal::not_text},
      {"an escape character", "un \x1b[1mdeux\n", Refusal::not_text},
      {"Latin-1", "Je suis en excellente sant\xE9\n", Refusal::not_utf8},
      {"Windows-1252 quotes", "\x93Je suis\x94\n", Refusal::not_utf8},
      {"an overlong encoding", "un \xC0\xAF\n", Refusal::not_utf8},
      {"an encoded surrogate", "un \xED\xA0\x80\n", Refusal::not_utf8},
      {"a cut sequence at the end", "un \xC3", Refusal::not_utf8},
      {"one byte over 1 MiB", std::string(kMaxFileBytes + 1, 'a'), Refusal::too_large},
      {"10,001 lines", numbered_lines(10001), Refusal::too_many_lines},
      {"10,000 lines and a blank one", numbered_lines(10000) + "\n", Refusal::too_many_lines},
      {"10,001 CRLF lines", numbered_lines(10001, "\r\n"), Refusal::too_many_lines},
  };
  for (const auto& [what, content, expected] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(describe(read_lines(content)), describe(expected));
  }
}

TEST(MessageLines, TakesAFileAtEachLimit) {
  const auto at_lines = read_lines(numbered_lines(10000));
  ASSERT_TRUE(std::holds_alternative<Lines>(at_lines)) << describe(at_lines);
  EXPECT_EQ(std::get<Lines>(at_lines).size(), 10000u);
  EXPECT_EQ(std::get<Lines>(at_lines).back(), "ligne 10000");
  // 1 MiB exactly, in 1,024 lines of 1,023 letters and an end.
  std::string at_bytes;
  for (int line = 0; line < 1024; ++line) at_bytes += std::string(1023, 'e') + "\n";
  ASSERT_EQ(at_bytes.size(), kMaxFileBytes);
  const auto read = read_lines(at_bytes);
  ASSERT_TRUE(std::holds_alternative<Lines>(read)) << describe(read);
  EXPECT_EQ(std::get<Lines>(read).size(), 1024u);
}

// --- files -----------------------------------------------------------------------

TEST(BoundedRead, ReadsUpToItsLimitAndNoFurther) {
  TemporaryFolder folder;
  const auto small = folder.write("small.txt", "un\ndeux\n");
  const auto big = folder.write("big.txt", std::string(2 * kMaxFileBytes, 'a'));
  const auto at_limit = folder.write("at-limit.txt", std::string(kMaxFileBytes, 'a'));

  auto read = read_at_most(small, kMaxFileBytes);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read.value(), "un\ndeux\n");
  read = read_at_most(at_limit, kMaxFileBytes);
  ASSERT_TRUE(read && read.value());
  EXPECT_EQ(read.value()->size(), kMaxFileBytes);
  read = read_at_most(big, kMaxFileBytes);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_FALSE(read.value()) << "a file over the limit is not held";
}

TEST(BoundedRead, RefusesWhatIsNotARegularFileWithoutWaitingOnIt) {
  TemporaryFolder folder;
  const auto fifo = folder.path() / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  auto read = read_at_most(fifo, kMaxFileBytes);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, fifo.string() + " is not a regular file");

  read = read_at_most(folder.path() / "missing.txt", kMaxFileBytes);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "cannot open " + (folder.path() / "missing.txt").string() +
                                      ": No such file or directory");
}

// --- the commands --------------------------------------------------------------------

class MessageFileCommands : public ::testing::Test {
 protected:
  void SetUp() override { service_.register_commands(registry_); }

  Result<Json> call(const char* name, const Json& args = Json::object()) {
    CallContext context("main", 1, stop_.get_token(), links);
    return registry_.find(name)->run(args, context);
  }
  // The user picks `path` in the dialog.
  void pick(const fs::path& path) { links->answer = FileChoice(path); }
  void dismiss() { links->answer = FileChoice(); }

  std::shared_ptr<DialogLinks> links = std::make_shared<DialogLinks>();
  TemporaryFolder folder;

 private:
  MessageFileService service_;
  CommandRegistry registry_;
  std::stop_source stop_;
};

TEST_F(MessageFileCommands, ExportWritesEveryTextWhereTheUserChoseAndImportReadsItBack) {
  const auto chosen = folder.path() / "mes messages.txt";
  pick(chosen);
  auto exported = call("message_file.export", {{"texts", kDefaultTexts}});
  ASSERT_TRUE(exported) << exported.error().message;
  EXPECT_EQ(exported.value(), (Json{{"outcome", "written"}}));
  ASSERT_EQ(links->asked.size(), 1u);
  EXPECT_EQ(links->asked[0].kind, FileDialogKind::save);
  EXPECT_EQ(links->asked[0].title, "Exporter les messages");
  EXPECT_EQ(links->asked[0].suggested_name, "messages.txt");
  EXPECT_EQ(content_of(chosen), write_lines(kDefaultTexts));

  auto imported = call("message_file.import");
  ASSERT_TRUE(imported) << imported.error().message;
  ASSERT_EQ(links->asked.size(), 2u);
  EXPECT_EQ(links->asked[1].kind, FileDialogKind::open);
  EXPECT_EQ(links->asked[1].title, "Importer des messages");
  EXPECT_EQ(imported.value(), (Json{{"outcome", "read"}, {"lines", kDefaultTexts}}));
}

TEST_F(MessageFileCommands, ImportSaysWhyAFileIsRefused) {
  struct Case {
    const char* what;
    std::string content;
    const char* reason;
  };
  const Case cases[] = {
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not-text"},
      {"Latin-1", "sant\xE9\n", "not-utf8"},
      {"too large", std::string(kMaxFileBytes + 1, '\n'), "too-large"},
      {"too many lines", numbered_lines(10001), "too-many-lines"},
  };
  for (const auto& [what, content, reason] : cases) {
    SCOPED_TRACE(what);
    pick(folder.write("file.txt", content));
    auto imported = call("message_file.import");
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_EQ(imported.value(), (Json{{"outcome", "refused"}, {"reason", reason}}));
  }
}

TEST_F(MessageFileCommands, ADismissedDialogTouchesNoFile) {
  const auto existing = folder.write("messages.txt", "ancien\n");
  dismiss();
  auto exported = call("message_file.export", {{"texts", {"nouveau"}}});
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported.value(), (Json{{"outcome", "cancelled"}}));
  auto imported = call("message_file.import");
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported.value(), (Json{{"outcome", "cancelled"}}));
  EXPECT_EQ(content_of(existing), "ancien\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(MessageFileCommands, FailuresComeBackInTheSystemsWordsAndBadArgumentsAskNothing) {
  pick(folder.path() / "missing.txt");
  auto imported = call("message_file.import");
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().message, "cannot open " + (folder.path() / "missing.txt").string() +
                                          ": No such file or directory");

  pick(folder.path() / "no such folder" / "messages.txt");
  auto exported = call("message_file.export", {{"texts", {"un"}}});
  ASSERT_FALSE(exported);
  EXPECT_NE(exported.error().message.find("No such file or directory"), std::string::npos)
      << exported.error().message;

  links->answer = fail("cancelled");
  imported = call("message_file.import");
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().message, "cancelled");

  const auto asked_before = links->asked.size();
  const Json bad_arguments[] = {Json::object(), {{"texts", "un"}}, {{"texts", {"un", 2}}}};
  for (const auto& args : bad_arguments) {
    SCOPED_TRACE(args.dump());
    auto refused = call("message_file.export", args);
    ASSERT_FALSE(refused);
  }
  EXPECT_EQ(links->asked.size(), asked_before) << "no dialog for a call that cannot be written";
}

}  // namespace
