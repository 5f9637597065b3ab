#include "services/launch_at_login/launch_agent_backend.hpp"

#include <string_view>
#include <utility>

#include "services/common/file_system.hpp"
#include "services/common/user_folders.hpp"

namespace velumetra::services {

namespace {

// The entity reference of a character that XML reserves; empty for the others.
std::string_view entity_reference(char c) {
  switch (c) {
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

std::string LaunchAgentBackend::entry_text(const std::filesystem::path& program) const {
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
  return text;
}

}  // namespace velumetra::services
