// The message file: a UTF-8 text with one message a line, as the list is
// exported and as an import must find it. Only the form of the file is read
// here; which lines become messages is the page's business.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velumetra::services::message_file {

// A list of ten thousand long messages stays under both; anything larger is
// not a list of messages someone wrote.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;
inline constexpr std::size_t kMaxLines = 10000;

enum class Refusal {
  too_large,       // over kMaxFileBytes
  too_many_lines,  // over kMaxLines
  not_text,        // NUL or another control character than tab and line ends: not a text file
  not_utf8,        // a text, but in another encoding (Latin-1, say)
};

// The word the page receives for a refusal.
const char* refusal_name(Refusal refusal);

using Lines = std::vector<std::string>;

// The lines of a file's content, without their ends ("\r\n", "\n" or a lone
// "\r"), a leading byte-order mark dropped; a last line without an end counts.
// Blank lines are kept: the page decides what to skip.
std::variant<Lines, Refusal> read_lines(std::string_view content);

// The file for `texts`: one a line, each ended by "\n". A line break inside a
// text would split it in two on the way back, so it becomes a space.
std::string write_lines(const std::vector<std::string>& texts);

}  // namespace velumetra::services::message_file
