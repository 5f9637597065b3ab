#include "services/message_file/message_lines.hpp"

#include <glib.h>

#include <algorithm>

namespace velumetra::services::message_file {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Checked byte by byte: every byte of a multi-byte UTF-8 sequence is 0x80 or above.
bool is_text_byte(unsigned char byte) {
  return byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte != 0x7F);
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
  }
  return "not-text";
}

std::variant<Lines, Refusal> read_lines(std::string_view content) {
  if (content.size() > kMaxFileBytes) return Refusal::too_large;
  if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
  if (!std::all_of(content.begin(), content.end(),
                   [](char byte) { return is_text_byte(static_cast<unsigned char>(byte)); })) {
    return Refusal::not_text;
  }
  if (!g_utf8_validate_len(content.data(), content.size(), nullptr)) return Refusal::not_utf8;

  Lines lines;
  while (!content.empty()) {
    if (lines.size() == kMaxLines) return Refusal::too_many_lines;
    const auto end = content.find_first_of("\r\n");
    lines.emplace_back(content.substr(0, end));
    if (end == std::string_view::npos) break;
    const bool crlf = content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n';
    content.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

std::string write_lines(const std::vector<std::string>& texts) {
  std::string file;
  for (const auto& text : texts) {
    std::string line = text;
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    file += line;
    file += '\n';
  }
  return file;
}

}  // namespace velumetra::services::message_file
