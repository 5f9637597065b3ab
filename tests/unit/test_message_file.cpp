// Reading and writing the message file, and the two commands as a page calls
// them, with the desktop's dialog answered by the test.
#include <glib.h>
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
using velumetra::services::kListLimits;
using velumetra::services::MessageFileService;
using velumetra::services::read_at_most;
using velumetra::test::content_of;
using velumetra::test::DialogLinks;
using velumetra::test::TemporaryFolder;
namespace fs = std::filesystem;

// Both the round-trip test and the export test use these texts. None holds a character that a line
// cannot carry, so writing them must alter nothing. The first and last entries are repeated as
// literals in TheDefaultListComesBackAsItWent and have to change together with it.
const std::vector<std::string> kDefaultTexts = {
    "Je suis en excellente santé",
    "Je rééquilibre mon énergie intérieure",
    "Je clarifie ma mission de vie",
    "Chaque jour, je vais de mieux en mieux",
    "Les pensées positives prennent la première place",
    "Je mérite ce qu'il y a de meilleur",
    "Mon corps se régénère à chaque instant",
};

// Every line gets the end, the last included: a count of 2 with "\r\n" gives "ligne 1\r\nligne
// 2\r\n", and 0 gives an empty string. An end may hold several breaks, which puts blank lines
// between the numbered ones.
std::string numbered_lines(std::size_t count, const std::string& end = "\n") {
  std::string text;
  for (std::size_t line = 1; line <= count; ++line) text += "ligne " + std::to_string(line) + end;
  return text;
}

// Turns either outcome into one string, so that a failed comparison prints something readable:
// {"un", "deux"} becomes "2 lines: [un] [deux]", a refusal becomes its name. Only the first six
// lines are spelled out, so two longer lists that differ further on look equal here; tests on long
// lists compare the Lines themselves.
std::string describe(const std::variant<Lines, Refusal>& read) {
  if (const auto* refusal = std::get_if<Refusal>(&read)) return refusal_name(*refusal);
  const auto& lines = std::get<Lines>(read);
  std::string text = std::to_string(lines.size()) + " lines:";
  for (std::size_t at = 0; at < lines.size() && at < 6; ++at) text += " [" + lines[at] + "]";
  return text;
}

TEST(MessageLines, TheDefaultListComesBackAsItWent) {
  const auto [file, altered] = write_lines(kDefaultTexts);
  EXPECT_EQ(altered, 0u);
  EXPECT_TRUE(file.starts_with("Je suis en excellente santé\nJe rééquilibre")) << file;
  EXPECT_TRUE(file.ends_with("\nMon corps se régénère à chaque instant\n")) << file;
  const auto read = read_lines(file);
  ASSERT_TRUE(std::holds_alternative<Lines>(read)) << describe(read);
  EXPECT_EQ(std::get<Lines>(read), kDefaultTexts);
}

// What a line cannot hold is written as a space, and counted, so the export can say so; the
// file then reads back as the same number of lines.
TEST(MessageLines, ACharacterNoLineCanHoldIsWrittenAsASpaceAndCounted) {
  // The altered field counts texts, not characters. In the "line breaks" row three characters
  // become spaces, one in the first text and two for the "\r\n" in the second, yet the count is 2.
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    std::string file;
    std::size_t altered;
  };
  // The byte-order mark row expects the mark twice in the file: the reader drops one at the start,
  // so a text that itself begins with a mark needs another in front to survive. The string holding
  // a NUL is built with its length, 6, because it would otherwise end at the NUL.
  const Case cases[] = {
      {"nothing", {}, "", 0},
      {"line breaks", {"un\ndeux", "trois\r\nquatre"}, "un deux\ntrois  quatre\n", 2},
      {"a tab stays", {"un\tdeux"}, "un\tdeux\n", 0},
      {"a first text beginning with a byte-order mark keeps it",
       {"\xEF\xBB\xBFun", "deux"},
       "\xEF\xBB\xBF\xEF\xBB\xBFun\ndeux\n",
       0},
      {"other control characters",
       {"un\x07", "deux", std::string("tr\0is\x7f", 6)},
       "un \ndeux\ntr is \n",
       2},
  };
  for (const auto& [what, texts, file, altered] : cases) {
    SCOPED_TRACE(what);
    const auto written = write_lines(texts);
    EXPECT_EQ(written.file, file);
    EXPECT_EQ(written.altered, altered);
    const auto read = read_lines(written.file);
    ASSERT_TRUE(std::holds_alternative<Lines>(read)) << describe(read);
    // The number of lines must hold even for altered texts: a break left inside "un\ndeux" would
    // make two messages out of one.
    EXPECT_EQ(std::get<Lines>(read).size(), texts.size());
    // An altered text cannot come back as it was, so full equality is asked only where nothing was
    // replaced.
    if (altered == 0) {
      EXPECT_EQ(std::get<Lines>(read), texts);
    }
  }
}

TEST(MessageLines, ReadsTheFormsAFileComesInAndRefusesWhatIsNotAList) {
  struct Case {
    const char* what;
    std::string content;
    std::variant<Lines, Refusal> expected;
  };
  // The length is given because the bytes include NULs, at which a plain literal would be cut.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20);
  // The size counts the bytes before the literal's own terminating NUL and must be updated with
  // the literal: "\xFF\xFEJ\0e" is 5, which leaves half a UTF-16 unit after the mark.
  const auto bytes = [](const char* text, std::size_t size) { return std::string(text, size); };
  // Neither character counts as blank for the reader, so a line made of them alone is kept, unlike
  // a line of spaces or tabs.
  const std::string invisible = "\u200B\u2060";
  // UTF-32 little-endian starts with the same two bytes as UTF-16 little-endian, so its row holds
  // only if the longer mark is told apart. Where a mark precedes "deux" the literal is split,
  // since a hex escape would swallow the letters d and e. The row one byte over the limit is a
  // single line, so only its size can refuse it.
  const Case cases[] = {
      {"empty", "", Lines{}},
      {"only blank lines", "\n  \n\t\n\r\n", Lines{}},
      {"blank lines between", "un\n\n  \ndeux\n", Lines{"un", "deux"}},
      {"invisible characters are the page's to judge", invisible + "\nun\n",
       Lines{invisible, "un"}},
      {"LF ends", "un\ndeux\n", Lines{"un", "deux"}},
      {"CRLF ends", "un\r\ndeux\r\n", Lines{"un", "deux"}},
      {"lone CR ends", "un\rdeux\r", Lines{"un", "deux"}},
      {"mixed ends", "un\r\ndeux\ntrois\rquatre", Lines{"un", "deux", "trois", "quatre"}},
      {"CR then blank LF line", "un\r\r\ndeux", Lines{"un", "deux"}},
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
      {"UTF-16 little-endian, as Windows writes it",
       bytes("\xFF\xFE\xC9\0t\0\xE9\0\r\0\n\0=\xD8\n\xDE\r\0\n\0", 20), Lines{"Été", "😊"}},
      {"UTF-16 big-endian", bytes("\xFE\xFF\0J\0e\0\n\0\xE0", 10), Lines{"Je", "à"}},
      {"UTF-32 little-endian", bytes("\xFF\xFE\0\0\xE9\0\0\0\n\0\0\0", 12), Lines{"é"}},
      {"UTF-16 with half of a pair", bytes("\xFF\xFE=\xD8J\0", 6), Refusal::bad_utf16},
      {"UTF-16 cut in the middle of a character", bytes("\xFF\xFEJ\0e", 5), Refusal::bad_utf16},
      {"UTF-16 holding a control character", bytes("\xFF\xFEJ\0\x07\0", 6), Refusal::not_text},
      {"UTF-16 without a mark", bytes("J\0e\0\n\0", 6), Refusal::not_text},
      {"binary (an image)", png, Refusal::not_text},
      {"a NUL in a text", std::string("un\0deux\n", 8), Refusal::not_text},
      {"an escape character", "un \x1b[1mdeux\n", Refusal::not_text},
      {"Latin-1", "Je suis en excellente sant\xE9\n", Refusal::not_utf8},
      {"Windows-1252 quotes", "\x93Je suis\x94\n", Refusal::not_utf8},
      {"an overlong encoding", "un \xC0\xAF\n", Refusal::not_utf8},
      {"an encoded surrogate", "un \xED\xA0\x80\n", Refusal::not_utf8},
      {"a cut sequence at the end", "un \xC3", Refusal::not_utf8},
      {"one byte over the limit", std::string(max_file_bytes(kListLimits) + 1, 'a'),
       Refusal::too_large},
      {"a line more than the list holds", numbered_lines(kListLimits.messages + 1),
       Refusal::too_many_lines},
      {"as many CRLF lines and one more", numbered_lines(kListLimits.messages + 1, "\r\n"),
       Refusal::too_many_lines},
  };
  for (const auto& [what, content, expected] : cases) {
    SCOPED_TRACE(what);
    // The expected lists here have at most four lines, within the six that describe spells out, so
    // comparing the descriptions compares the whole lists.
    EXPECT_EQ(describe(read_lines(content)), describe(expected));
  }
}

// Blank lines are no messages: a file with as many messages as the list holds may have them
// anywhere, a last empty line among them.
TEST(MessageLines, TakesAFileAtEachLimit) {
  // The third content has two blank lines in front, one after each message and one at the end, so
  // it has more than twice as many physical lines as the list holds messages. It passes only if
  // blank lines are left out of the count.
  for (const auto& content :
       {numbered_lines(kListLimits.messages), numbered_lines(kListLimits.messages) + "\n",
        "\n \n" + numbered_lines(kListLimits.messages, "\r\n\r\n") + "\t\r\n"}) {
    const auto at_lines = read_lines(content);
    ASSERT_TRUE(std::holds_alternative<Lines>(at_lines)) << describe(at_lines);
    EXPECT_EQ(std::get<Lines>(at_lines).size(), kListLimits.messages);
    // The last number shows that the end of the file was reached and not cut off.
    EXPECT_EQ(std::get<Lines>(at_lines).back(), "ligne " + std::to_string(kListLimits.messages));
  }
  // The largest file, in lines of 1,023 letters and an end.
  std::string at_bytes;
  while (at_bytes.size() + 1024 <= max_file_bytes(kListLimits))
    at_bytes += std::string(1023, 'e') + "\n";
  // The remainder becomes a last line without an end. With a limit of 2,500 bytes, two blocks
  // would take 2,048 and 452 letters would follow, making 2500 / 1024 + 1 = 3 lines. The count
  // expected below therefore relies on the limit not being a multiple of 1,024.
  at_bytes += std::string(max_file_bytes(kListLimits) - at_bytes.size(), 'e');
  ASSERT_EQ(at_bytes.size(), max_file_bytes(kListLimits));
  const auto read = read_lines(at_bytes);
  ASSERT_TRUE(std::holds_alternative<Lines>(read)) << describe(read);
  EXPECT_EQ(std::get<Lines>(read).size(), max_file_bytes(kListLimits) / 1024 + 1);
}

// Whatever a list within its limits exports, an import takes back whole: here the fullest list
// by count and the fullest by size, the second in UTF-16 with Windows line ends as another
// program would save it.
TEST(MessageLines, TheExportOfAListAtItsLimitsReadsBack) {
  std::vector<std::string> most_messages;
  for (std::size_t at = 0; at < kListLimits.messages; ++at)
    most_messages.push_back("m" + std::to_string(at));
  const auto many = write_lines(most_messages).file;
  const auto read_many = read_lines(many);
  ASSERT_TRUE(std::holds_alternative<Lines>(read_many)) << describe(read_many);
  EXPECT_EQ(std::get<Lines>(read_many), most_messages);

  // Each text and its end take 1,000 bytes of the list's room, in two-byte letters.
  const std::size_t count = kListLimits.bytes / 1000;
  std::vector<std::string> largest;
  for (std::size_t at = 0; at < count; ++at) {
    // The number keeps the texts distinct, so a swapped or repeated line would show. Two-byte
    // letters fill up to 999 bytes, and a single "e" is added when one byte is left: "0 " plus 498
    // letters is 998 and needs it, "10 " plus 498 is 999 and does not.
    std::string text = std::to_string(at) + " ";
    while (text.size() + 2 <= 999) text += "é";
    while (text.size() < 999) text += "e";
    largest.push_back(text);
  }
  const auto utf8 = write_lines(largest).file;
  ASSERT_LE(utf8.size(), kListLimits.bytes);
  std::string crlf;
  for (const auto& text : largest) crlf += text + "\r\n";
  gsize size = 0;
  // The output holds NUL bytes, so its length has to come from size. Naming the byte order makes
  // the conversion write no mark, which is why one is put in front below. The buffer is freed when
  // the test's scope ends.
  g_autofree gchar* utf16 = g_convert(crlf.data(), static_cast<gssize>(crlf.size()), "UTF-16LE",
                                      "UTF-8", nullptr, &size, nullptr);
  ASSERT_NE(utf16, nullptr);
  const auto file = std::string("\xFF\xFE") + std::string(utf16, size);
  // UTF-16 can take more room than the list's own count: the first text with its line end is 1,006
  // bytes here against 1,000 in UTF-8. The file is therefore held to max_file_bytes and not to
  // kListLimits.bytes.
  ASSERT_LE(file.size(), max_file_bytes(kListLimits));
  const auto read_large = read_lines(file);
  ASSERT_TRUE(std::holds_alternative<Lines>(read_large)) << describe(read_large);
  EXPECT_EQ(std::get<Lines>(read_large), largest);
}

// --- files -----------------------------------------------------------------------

constexpr std::size_t kLimit = 1024 * 1024;

TEST(BoundedRead, ReadsUpToItsLimitAndNoFurther) {
  TemporaryFolder folder;
  const auto small = folder.write("small.txt", "un\ndeux\n");
  const auto big = folder.write("big.txt", std::string(2 * kLimit, 'a'));
  const auto at_limit = folder.write("at-limit.txt", std::string(kLimit, 'a'));

  // The result has two layers: an error when the file cannot be read, and inside a success an
  // optional that is empty when the file is over the limit. Both must be checked before the
  // content is used.
  auto read = read_at_most(small, kLimit);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read.value(), "un\ndeux\n");
  read = read_at_most(at_limit, kLimit);
  ASSERT_TRUE(read && read.value());
  EXPECT_EQ(read.value()->size(), kLimit);
  read = read_at_most(big, kLimit);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_FALSE(read.value()) << "a file over the limit is not held";
}

TEST(BoundedRead, RefusesWhatIsNotARegularFileWithoutWaitingOnIt) {
  TemporaryFolder folder;
  const auto fifo = folder.path() / "pipe";
  // Nothing opens the writing end, so an ordinary blocking open for reading would wait here
  // without end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  auto read = read_at_most(fifo, kLimit);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, fifo.string() + " is not a regular file");

  read = read_at_most(folder.path() / "missing.txt", kLimit);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "cannot open " + (folder.path() / "missing.txt").string() +
                                      ": No such file or directory");
}

// --- the commands --------------------------------------------------------------------

class MessageFileCommands : public ::testing::Test {
 protected:
  // Each test gets its own fixture, so the registry is filled anew and no dialog answer or record
  // carries over from another test.
  void SetUp() override { service_.register_commands(registry_); }

  // Every call has a fresh context but shares links, so the dialogs asked for add up in
  // links->asked over a test. The name must be a registered one, since the result of find is used
  // directly.
  Result<Json> call(const char* name, const Json& args = Json::object()) {
    CallContext context("main", 1, stop_.get_token(), links);
    return registry_.find(name)->run(args, context);
  }
  // The user picks `path` in the dialog.
  void pick(const fs::path& path) { links->answer = FileChoice(path); }
  // An empty choice is a dismissal, which is not the same as a dialog that fails. The answer stays
  // in place for later calls until it is replaced.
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
  // One pick answers both dialogs, so the import reads the very file that the export wrote.
  pick(chosen);
  auto exported = call("message_file.export", {{"texts", kDefaultTexts}});
  ASSERT_TRUE(exported) << exported.error().message;
  // The parentheses around the Json keep the commas in its braces from being taken as separators
  // between macro arguments.
  EXPECT_EQ(exported.value(), (Json{{"outcome", "written"}, {"altered", 0}}));
  ASSERT_EQ(links->asked.size(), 1u);
  EXPECT_EQ(links->asked[0].kind, FileDialogKind::save);
  EXPECT_EQ(links->asked[0].title, "Exporter les messages");
  EXPECT_EQ(links->asked[0].suggested_name, "messages.txt");
  EXPECT_EQ(content_of(chosen), write_lines(kDefaultTexts).file);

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
  // The "too large" content is nothing but line ends: it has no messages at all, yet it is refused
  // for its size instead of being read as an empty list.
  const Case cases[] = {
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not-text"},
      {"Latin-1", "sant\xE9\n", "not-utf8"},
      {"too large", std::string(max_file_bytes(kListLimits) + 1, '\n'), "too-large"},
      {"too many lines", numbered_lines(kListLimits.messages + 1), "too-many-lines"},
      {"broken UTF-16", std::string("\xFF\xFE\x00\xD8", 4), "bad-utf16"},
  };
  for (const auto& [what, content, reason] : cases) {
    SCOPED_TRACE(what);
    pick(folder.write("file.txt", content));
    auto imported = call("message_file.import");
    // A refused file is a successful call whose outcome carries the reason; errors are kept for
    // files that cannot be read and dialogs that fail.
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
  // The one entry is the file written at the start, so the dismissed export left nothing beside it
  // either.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(MessageFileCommands, FailuresComeBackInTheSystemsWordsAndBadArgumentsAskNothing) {
  pick(folder.path() / "missing.txt");
  auto imported = call("message_file.import");
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().message, "cannot open " + (folder.path() / "missing.txt").string() +
                                          ": No such file or directory");

  // The parent folder does not exist, so the export fails when it writes, after the dialog has
  // been answered.
  pick(folder.path() / "no such folder" / "messages.txt");
  auto exported = call("message_file.export", {{"texts", {"un"}}});
  ASSERT_FALSE(exported);
  EXPECT_NE(exported.error().message.find("No such file or directory"), std::string::npos)
      << exported.error().message;

  // A dialog that fails is passed on as an error, even with the word "cancelled", whereas a
  // dismissed one gives a success with the outcome "cancelled".
  links->answer = fail("cancelled");
  imported = call("message_file.import");
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().message, "cancelled");

  const auto asked_before = links->asked.size();
  // In turn: no texts at all, texts that are not a list, and a list in which one item is not a
  // string.
  const Json bad_arguments[] = {Json::object(), {{"texts", "un"}}, {{"texts", {"un", 2}}}};
  for (const auto& args : bad_arguments) {
    SCOPED_TRACE(args.dump());
    auto refused = call("message_file.export", args);
    ASSERT_FALSE(refused);
  }
  // An unchanged count shows that the arguments are checked before the dialog is asked for.
  EXPECT_EQ(links->asked.size(), asked_before) << "no dialog for a call that cannot be written";
}

}  // namespace
