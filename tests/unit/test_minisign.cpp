// Signature checks against keys and signatures made by the real minisign tool.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "services/updater/minisign.hpp"
#include "support/update_fixtures.hpp"

namespace velumetra::services::updater {
namespace {

using test::base64;
using test::unbase64;

// Runs verify_package on one fixed package with real keys and signatures, first untouched and then
// with single parts damaged. The suite makes two key pairs and signs the package once in each of
// the two signature forms; the tests share these and only read them. Damaged inputs come from
// splitting a good signature file into lines, decoding the line concerned, changing it and
// encoding it again, so the file stays well formed and the intended check is the one that fails.
// Error texts are compared whole, so a change of wording in the updater must be made here too.
constexpr const char* kVerificationFailed = "The signature verification failed";
constexpr const char* kDifferentKey =
    "The signature was created with a different key than the one provided";
constexpr const char* kInvalidEncoding = "Invalid encoding in minisign data";

// Holds bytes that are not valid UTF-8, so the package has to be handled as raw bytes. The space
// after \xff ends the escape; a hex digit placed there would become part of it.
const std::string kPackage = "package bytes \x01\x02\xff as downloaded";

// A final newline adds no empty line: "a\nb\n" gives two entries. Only "\n" is removed, so a "\r"
// would stay at the end of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Ends every line with a newline, the last one too, so it restores a text split by lines_of if
// that text ended with one.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Changes one byte of the decoded signature record (line 1 of the file):
// offset 0-1 algorithm, 2-9 key id, 10-73 signature.
template <class Change>
std::string with_record_byte(const std::string& signature_file, std::size_t offset, Change change) {
  auto lines = lines_of(signature_file);
  auto record = unbase64(lines[1]);
  // The record keeps its length, so the altered field is what gets refused, not the size. The
  // offset is not checked and must lie within the record.
  record[offset] = change(record[offset]);
  lines[1] = base64(record);
  return join_lines(lines);
}

class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<test::TempFolder>();
    // The two key pairs get a folder each, and both folders must exist before the keys are made in
    // them.
    std::filesystem::create_directory(folder_->path() / "ours");
    std::filesystem::create_directory(folder_->path() / "other");
    ours_ = std::make_unique<test::MinisignKeys>(folder_->path() / "ours");
    other_ = std::make_unique<test::MinisignKeys>(folder_->path() / "other");
    // The second argument picks the form: false gives the prehashed signature, true the legacy
    // one. The third becomes the trusted comment.
    prehashed_ = ours_->sign(kPackage, false, "version 1.1.0");
    legacy_ = ours_->sign(kPackage, true, "version 1.1.0");
  }
  static void TearDownTestSuite() {
    // The keys go before the folder they were made in.
    ours_.reset();
    other_.reset();
    folder_.reset();
  }

  static runtime::Result<VerifiedPackage> verify(const std::string& package,
                                                 const std::string& signature_file) {
    return verify_package(package, ours_->public_key_base64(), base64(signature_file));
  }

  static inline std::unique_ptr<test::TempFolder> folder_;
  static inline std::unique_ptr<test::MinisignKeys> ours_;
  static inline std::unique_ptr<test::MinisignKeys> other_;
  static inline std::string prehashed_;
  static inline std::string legacy_;
};

TEST_F(MinisignTest, BothAlgorithmsVerifyAndExposeTheTrustedComment) {
  for (const auto* signature : {&prehashed_, &legacy_}) {
    auto verified = verify(kPackage, *signature);
    ASSERT_TRUE(verified) << verified.error().message;
    EXPECT_EQ(verified.value().trusted_comment(), "version 1.1.0");
    // Equal addresses mean the result points into the caller's string, so the package must outlive
    // the verified result.
    EXPECT_EQ(verified.value().bytes().data(), kPackage.data()) << "the bytes are not copied";
  }
  // The two forms really differ: the tool wrote "ED" for one and "Ed" for the other.
  EXPECT_EQ(unbase64(lines_of(prehashed_)[1]).substr(0, 2), "ED");
  EXPECT_EQ(unbase64(lines_of(legacy_)[1]).substr(0, 2), "Ed");
}

TEST_F(MinisignTest, TamperedInputsFailWithTheirTexts) {
  std::string flipped_package = kPackage;
  // Turns the "k" of "package" (0x6b) into "j" (0x6a); the length stays the same.
  flipped_package[3] ^= 0x01;
  auto comment_changed = lines_of(prehashed_);
  comment_changed[2] = "trusted comment: version 9.9.9";
  auto global_flipped = lines_of(legacy_);
  auto global = unbase64(global_flipped[3]);
  global[0] ^= 0x01;
  global_flipped[3] = base64(global);

  // Flipping the lowest bit gives a different byte whatever the input was. The cast is needed
  // because ^ yields an int.
  auto flip = [](char c) { return static_cast<char>(c ^ 0x01); };

  struct Case {
    const char* name;
    std::string package;
    std::string signature_file;
    std::string expected;
  };
  // The offset decides which check answers: 40 lies in the signature, 5 in the key id, and 1 turns
  // "ED" into "EX". A foreign key id is reported as a different key, not as a failed verification.
  // "EDshort" has a valid algorithm but only 7 of the record's 74 bytes.
  const std::vector<Case> cases = {
      {"flipped package byte, prehashed", flipped_package, prehashed_, kVerificationFailed},
      {"flipped package byte, legacy", flipped_package, legacy_, kVerificationFailed},
      {"flipped signature byte", kPackage, with_record_byte(prehashed_, 40, flip),
       kVerificationFailed},
      {"changed trusted comment", kPackage, join_lines(comment_changed), kVerificationFailed},
      {"flipped global signature byte", kPackage, join_lines(global_flipped), kVerificationFailed},
      {"signed by another key", kPackage, other_->sign(kPackage, false), kDifferentKey},
      {"key id changed", kPackage, with_record_byte(prehashed_, 5, flip), kDifferentKey},
      {"unknown algorithm", kPackage, with_record_byte(prehashed_, 1, [](char) { return 'X'; }),
       "Unexpected signature algorithm"},
      {"not a signature file", kPackage, "hello\n", kInvalidEncoding},
      {"record too short", kPackage,
       join_lines({"untrusted comment: x", base64("EDshort"), "trusted comment: x",
                   lines_of(prehashed_)[3]}),
       kInvalidEncoding},
      {"trusted comment line missing", kPackage,
       join_lines({lines_of(prehashed_)[0], lines_of(prehashed_)[1], lines_of(prehashed_)[3]}),
       kInvalidEncoding},
  };
  for (const auto& c : cases) {
    auto verified = verify(c.package, c.signature_file);
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error().message, c.expected) << c.name;
  }
}

TEST_F(MinisignTest, UndecodableSignatureTextQuotesItBack) {
  const std::string expected_end =
      " could not be decoded, please check if it is a valid base64 string. The signature must "
      "be the contents of the .sig file made when the package was built, as a string.";
  // The first text is not Base64; the second is, but decodes to bytes that are not UTF-8. Both are
  // quoted as they were passed in, so the second appears in its Base64 form and the message stays
  // readable.
  for (const std::string& signature :
       {std::string("not base64 at all!"), base64("untrusted comment: \xff\xfe not UTF-8\n")}) {
    auto verified = verify_package(kPackage, ours_->public_key_base64(), signature);
    ASSERT_FALSE(verified) << signature;
    EXPECT_EQ(verified.error().message, "The signature " + signature + expected_end);
  }
}

TEST_F(MinisignTest, KeysAreReadByStructureNotLength) {
  const auto key_file = ours_->public_key_file();
  auto padded = ours_->public_key_base64();
  // Without a "=" find returns npos and substr keeps the whole text, so this case would then equal
  // the padded one.
  auto unpadded = padded.substr(0, padded.find('='));
  auto lines = lines_of(key_file);
  const auto crlf = base64(lines[0] + "\r\n" + lines[1] + "\r\n");
  const auto longer_comment =
      base64("untrusted comment: minisign public key with a longer comment\n" + lines[1] + "\n");
  const auto without_final_newline = base64(lines[0] + "\n" + lines[1]);
  for (const auto& key : {padded, unpadded, crlf, longer_comment, without_final_newline}) {
    auto verified = verify_package(kPackage, key, base64(prehashed_));
    // The message after << is evaluated only on failure, so error() is not called on a verified
    // result.
    EXPECT_TRUE(verified) << unbase64(key) << ": " << verified.error().message;
  }
  // The tool wrote the key id in its comment; the key line must hold the same one.
  auto parsed = parse_public_key(key_file);
  ASSERT_TRUE(parsed);
  // The tool writes the id as a number, without leading zeros: compared as one.
  std::uint64_t id = 0;
  // The id is stored with its lowest byte first, so the loop starts at byte 7: bytes 34 12
  // followed by zeros give 0x1234.
  for (int i = 7; i >= 0; --i) id = (id << 8) | parsed.value().key_id[i];
  const auto written = lines[0].substr(lines[0].rfind(' ') + 1);
  EXPECT_EQ(std::stoull(written, nullptr, 16), id) << lines[0];
}

TEST_F(MinisignTest, MalformedKeysAreRefused) {
  const auto lines = lines_of(ours_->public_key_file());
  struct Case {
    const char* name;
    std::string key_base64;
    std::string expected;
  };
  // A key file must have exactly two lines, a comment and a key record, so one line and three
  // lines both fail. The signature line is valid Base64 but has the wrong structure for a key.
  const std::vector<Case> cases = {
      {"not Base64", "%%% not a key %%%", "The configured public key is not valid Base64"},
      {"not UTF-8", base64("untrusted comment: \xff\n" + lines[1] + "\n"),
       "The configured public key is not UTF-8 text"},
      {"no comment line", base64(lines[1] + "\n"), kInvalidEncoding},
      {"extra line", base64(lines[0] + "\n" + lines[1] + "\nmore\n"), kInvalidEncoding},
      {"a signature line in place of the key",
       base64(lines[0] + "\n" + lines_of(prehashed_)[1] + "\n"), kInvalidEncoding},
  };
  for (const auto& c : cases) {
    // The signature is good in every case, so a refusal can come only from the key.
    auto verified = verify_package(kPackage, c.key_base64, base64(prehashed_));
    ASSERT_FALSE(verified) << c.name;
    EXPECT_EQ(verified.error().message, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velumetra::services::updater
