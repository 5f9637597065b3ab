/*
 * Checks that a package's signed comment names exactly the release the manifest announced. The
 * comment is split at spaces into program, version and target, which are compared in that order,
 * so the first difference decides the error.
 */
#include "services/updater/signed_release.hpp"

#include <vector>

#include "services/common/utf8_text.hpp"

namespace velumetra::services::updater {
namespace {

// The comment is the publisher's bytes, and the error text travels as JSON.
std::string in_quotes(std::string_view text) {
  return "\"" + valid_utf8(text) + "\"";
}

// Each single space ends a word, so doubled, leading or trailing spaces yield empty words: "a  b"
// gives "a", "" and "b". Empty text gives one empty word, never an empty list. The views point
// into `text` and must not outlive it.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    const auto space = text.find(' ');
    words.push_back(text.substr(0, space));
    if (space == std::string_view::npos) return words;
    text.remove_prefix(space + 1);
  }
}

}  // namespace

std::string trusted_comment_of(const ReleaseName& release) {
  return release.program + " " + release.version.to_string() + " " + release.target;
}

runtime::Result<void> check_signed_release(std::string_view trusted_comment,
                                           const ReleaseName& expected) {
  const auto words = words_of(trusted_comment);
  if (words.size() != 3) {
    return runtime::fail("The package's signed comment " + in_quotes(trusted_comment) +
                         " names no release; expected " + in_quotes(trusted_comment_of(expected)));
  }
  if (words[0] != expected.program) {
    return runtime::fail("The package was signed for another program: " +
                         in_quotes(trusted_comment));
  }
  const auto announced = expected.version.to_string();
  const auto version = runtime::SemanticVersion::parse(words[1]);
  // Both sides are compared as to_string() writes them, so a word that does not parse and one that
  // parses to another version end in the same error.
  if (!version || version.value().to_string() != announced) {
    return runtime::fail("The package was signed as version " + valid_utf8(words[1]) +
                         ", not the announced " + announced);
  }
  if (words[2] != expected.target) {
    return runtime::fail("The package was signed for " + valid_utf8(words[2]) +
                         ", not for this machine's " + expected.target);
  }
  return runtime::success();
}

}  // namespace velumetra::services::updater
