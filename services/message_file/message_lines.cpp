/*
 * Turns a file's bytes into lines and a list of texts back into a file. Reading checks the size,
 * decodes to UTF-8, looks for control bytes, validates the UTF-8 and then splits; the first step
 * that fails decides the refusal. Writing puts spaces in place of control characters so that each
 * text stays on one line. A blank text is written as a blank line, which reading drops.
 */
#include "services/message_file/message_lines.hpp"

#include <glib.h>

#include <algorithm>
#include <optional>

#include "runtime/glib/gobject_ptr.hpp"

namespace velumetra::services::message_file {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The UTF-32 marks hold NUL bytes, so they are built with an explicit length: taken from a plain
// literal, the view would end at the first NUL.
struct Marked {
  std::string_view mark;
  const char* encoding;
};

// UTF-32 first: its little-endian mark begins with UTF-16's.
const Marked kMarkedEncodings[] = {
    {std::string_view("\xFF\xFE\0\0", 4), "UTF-32LE"},
    {std::string_view("\0\0\xFE\xFF", 4), "UTF-32BE"},
    {"\xFF\xFE", "UTF-16LE"},
    {"\xFE\xFF", "UTF-16BE"},
};

// Checked byte by byte: every byte of a multi-byte UTF-8 sequence is 0x80 or above.
bool is_text_byte(unsigned char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte != 0x7F);
}

bool is_control(char c) {
  // Where char is signed, a byte such as 0xC3 is negative and would count as below 0x20 without
  // the cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte != '\t' && (byte < 0x20 || byte == 0x7F);
}

bool holds_something(std::string_view line) {
  return line.find_first_not_of(" \t") != std::string_view::npos;
}

// The content in UTF-8: decoded when a mark names another encoding, nothing when it cannot be.
std::optional<std::string> as_utf8(std::string_view content) {
  if (content.starts_with(kUtf8Mark)) return std::string(content.substr(kUtf8Mark.size()));
  for (const auto& [mark, encoding] : kMarkedEncodings) {
    if (!content.starts_with(mark)) continue;
    content.remove_prefix(mark.size());
    gsize written = 0;
    runtime::GErrorOut error;
    // As no count of the bytes read is asked for, g_convert also fails on a character cut off at
    // the end, instead of quietly dropping it.
    runtime::GCharPtr decoded(g_convert(content.data(), static_cast<gssize>(content.size()),
                                        "UTF-8", encoding, nullptr, &written, error.out()));
    if (!decoded) return std::nullopt;
    // Built with its length, so that a decoded NUL stays in the text and is_text_byte() can refuse
    // it.
    return std::string(decoded.get(), written);
  }
  return std::string(content);
}

}  // namespace

const char* refusal_name(Refusal refusal) {
  switch (refusal) {
    case Refusal::too_large:
      return "too-large";
    case Refusal::too_many_lines:
      return "too-many-lines";
    case Refusal::not_text:
      return "not-text";
    case Refusal::not_utf8:
      return "not-utf8";
    case Refusal::bad_utf16:
      return "bad-utf16";
  }
  return "not-text";
}

std::variant<Lines, Refusal> read_lines(std::string_view raw, const ListLimits& limits) {
  if (raw.size() > max_file_bytes(limits)) return Refusal::too_large;
  const auto decoded = as_utf8(raw);
  if (!decoded) return Refusal::bad_utf16;
  std::string_view content = *decoded;
  if (!std::all_of(content.begin(), content.end(),
                   [](char byte) { return is_text_byte(static_cast<unsigned char>(byte)); })) {
    return Refusal::not_text;
  }
  // Comes after the control bytes, so a binary file is called not_text even when it is also
  // invalid UTF-8. A Latin-1 "é" (0xE9 alone) gets this far and gives not_utf8.
  if (!g_utf8_validate_len(content.data(), content.size(), nullptr)) return Refusal::not_utf8;

  Lines lines;
  while (!content.empty()) {
    const auto end = content.find_first_of("\r\n");
    const auto line = content.substr(0, end);
    if (holds_something(line)) {
      // Tested before adding: with a limit of 3, the fourth line that holds something refuses the
      // file, while blank lines never count.
      if (lines.size() == limits.messages) return Refusal::too_many_lines;
      lines.emplace_back(line);
    }
    if (end == std::string_view::npos) break;
    // "\r\n" is one end: in "a\r\nb", `end` is 1 and three bytes go, leaving "b".
    const bool crlf = content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n';
    content.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

WrittenLines write_lines(const std::vector<std::string>& texts) {
  WrittenLines written;
  std::size_t size = kUtf8Mark.size();
  for (const auto& text : texts) size += text.size() + 1;
  written.file.reserve(size);
  // An import takes a leading mark for the file's own: a first text that begins with one keeps
  // it behind a mark of the file's.
  if (!texts.empty() && texts.front().starts_with(kUtf8Mark)) written.file += kUtf8Mark;
  for (const auto& text : texts) {
    const auto start = written.file.size();
    written.file += text;
    const auto line = written.file.begin() + static_cast<std::ptrdiff_t>(start);
    // Runs before the line's own '\n' is added, which would otherwise be replaced too. "a\r\nb"
    // becomes "a", two spaces, "b", and counts once in `altered`.
    if (std::any_of(line, written.file.end(), is_control)) {
      std::replace_if(line, written.file.end(), is_control, ' ');
      ++written.altered;
    }
    written.file += '\n';
  }
  return written;
}

}  // namespace velumetra::services::message_file
