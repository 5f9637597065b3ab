#include "services/launch_at_login/launch_agent_backend.hpp"

#include <glib.h>

#include <string_view>
#include <utility>

#include "services/common/file_system.hpp"
#include "services/common/user_folders.hpp"

namespace velumetra::services {

namespace {

// The entity reference of a character that XML reserves; empty for the others.
// A carriage return is written as a character reference, since a parser turns a
// literal one into a line feed.
std::string_view entity_reference(char c) {
  switch (c) {
    case '\r':
      return "&#13;";
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    default:
      return {};
  }
}

// Character data with every reserved character written as its entity
// reference, so that any path gives a well-formed list.
std::string xml_text(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    auto entity = entity_reference(c);
    if (entity.empty()) {
      escaped += c;
    } else {
      escaped += entity;
    }
  }
  return escaped;
}

std::string string_element(std::string_view text) {
  return "<string>" + xml_text(text) + "</string>";
}

// XML 1.0 has no way at all to write the other control characters or the two
// non-characters U+FFFE and U+FFFF, not even as references.
bool xml_can_hold(std::string_view text) {
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return false;
  for (const char* c = text.data(); c != text.data() + text.size(); c = g_utf8_next_char(c)) {
    const gunichar code = g_utf8_get_char(c);
    const bool control = code < 0x20 && code != '\t' && code != '\n' && code != '\r';
    if (control || code == 0xFFFE || code == 0xFFFF) return false;
  }
  return true;
}

}  // namespace

LaunchAgentBackend::LaunchAgentBackend(std::string entry_name)
    : entry_name_(std::move(entry_name)) {}

runtime::Result<std::filesystem::path> LaunchAgentBackend::entry_file() const {
  auto home = home_folder();
  if (!home) return runtime::fail("cannot find the user's home folder");
  return *home / "Library" / "LaunchAgents" / (entry_name_ + ".plist");
}

runtime::Result<void> LaunchAgentBackend::make_entry_folder(
    const std::filesystem::path& folder) const {
  return make_folder(folder, 0777);
}

runtime::Result<std::string> LaunchAgentBackend::entry_text(
    const std::filesystem::path& program) const {
  if (!xml_can_hold(program.native())) {
    return runtime::fail(
        "a property list cannot name a program whose path is not UTF-8 or holds control "
        "characters");
  }
  const std::string lines[] = {
      R"(<?xml version="1.0" encoding="UTF-8"?>)",
      R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" )"
      R"("http://www.apple.com/DTDs/PropertyList-1.0.dtd">)",
      R"(<plist version="1.0">)",
      "  <dict>",
      "  <key>Label</key>",
      "  " + string_element(entry_name_),
      "  <key>ProgramArguments</key>",
      "  <array>" + string_element(program.string()) + "</array>",
      "  <key>RunAtLoad</key>",
      "  <true/>",
      "  </dict>",
      "</plist>",
  };
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return runtime::Result<std::string>(std::move(text));
}

}  // namespace velumetra::services
