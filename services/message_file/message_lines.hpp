// The message file: a text with one message a line, as the list is exported and as an import
// must find it. Only the form of the file is read here; which lines become messages is the
// page's business.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/common/message_list_limits.hpp"

namespace velumetra::services::message_file {

// An import reads as much as the fullest list could take, written in UTF-16 with Windows line
// ends (two bytes for each UTF-8 byte at most, four for each line end) and a byte-order mark;
// an export of any list within the limits is smaller. A file with more lines that hold
// something than the list holds messages cannot fit it either.
constexpr std::size_t max_file_bytes(const ListLimits& limits) {
  return 2 * (limits.bytes + limits.messages) + 4;
}

enum class Refusal {
  too_large,       // over max_file_bytes
  too_many_lines,  // more lines holding something than the list holds messages
  not_text,        // NUL or another control character than tab and line ends: not a text file
  not_utf8,        // a text, but in another encoding (Latin-1, say)
  bad_utf16,       // marked as UTF-16 (or UTF-32) by its byte-order mark, but not readable so
};

// The word the page receives for a refusal.
const char* refusal_name(Refusal refusal);

using Lines = std::vector<std::string>;

// The lines of a file's content that hold something besides spaces and tabs, in UTF-8, without
// their ends ("\r\n", "\n" or a lone "\r"); a last line without an end counts. A byte-order mark
// says the encoding: UTF-8 (dropped), UTF-16 or UTF-32 of either order (decoded); without one,
// the file must be UTF-8. Lines of other invisible characters are kept: the page decides.
std::variant<Lines, Refusal> read_lines(std::string_view content,
                                        const ListLimits& limits = kListLimits);

struct WrittenLines {
  std::string file;
  // How many texts held a character a line cannot (a line end, another control character than
  // tab) and were written with spaces in its place.
  std::size_t altered = 0;
};

// The file for `texts`: one a line, each ended by "\n", in UTF-8 without a byte-order mark
// (unless the first text begins with one, which would otherwise read as the file's).
WrittenLines write_lines(const std::vector<std::string>& texts);

}  // namespace velumetra::services::message_file
