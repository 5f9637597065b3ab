// Program path -> launch agent -> read back by an XML parser -> the same path, or
// a refusal that says why. The path may be any bytes a file name can hold.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/launch_at_login/launch_agent_backend.hpp"

namespace {

struct XmlDocRelease {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct XmlTextRelease {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// Leaves out text nodes: the white space between indented tags is a node too and would upset the
// counting and pairing in program_arguments.
std::vector<xmlNode*> child_elements(xmlNode* parent) {
  std::vector<xmlNode*> elements;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) elements.push_back(child);
  }
  return elements;
}

// xmlNodeGetContent returns an allocated copy with entities resolved, so `&amp;` reads as `&`. A
// null result becomes an empty string.
std::string content_of(xmlNode* node) {
  std::unique_ptr<xmlChar, XmlTextRelease> text(xmlNodeGetContent(node));
  return text ? reinterpret_cast<const char*>(text.get()) : "";
}

// The strings of the ProgramArguments array, as launchd would read them.
std::optional<std::vector<std::string>> program_arguments(const std::string& text) {
  // NONET forbids network access while parsing; the other two flags keep libxml2 from printing
  // about malformed input.
  std::unique_ptr<xmlDoc, XmlDocRelease> document(
      xmlReadMemory(text.data(), static_cast<int>(text.size()), "Velumetra.plist", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!document) return std::nullopt;
  xmlNode* root = xmlDocGetRootElement(document.get());
  if (!root || root->children == nullptr) return std::nullopt;
  const auto dicts = child_elements(root);
  if (dicts.size() != 1) return std::nullopt;
  const auto entries = child_elements(dicts[0]);
  // A plist dict is a flat run of key, value, key, value: with four elements, i takes 0 and 2 and
  // the values sit at 1 and 3. The bound on i + 1 skips a last key that has no value.
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
    if (content_of(entries[i]) != "ProgramArguments") continue;
    std::vector<std::string> arguments;
    for (xmlNode* argument : child_elements(entries[i + 1])) {
      arguments.push_back(content_of(argument));
    }
    return arguments;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  if (name.find('\0') != std::string_view::npos) return 0;  // no file name holds one
  const std::string program = "/" + std::string(name);

  // Static, so one backend serves every input the fuzzer passes in.
  static const velumetra::services::LaunchAgentBackend backend("Velumetra");
  auto text = backend.entry_text(program);
  if (!text) {
    if (text.error().message.empty()) std::abort();
    return 0;
  }
  // The array must hold the program path and nothing else. An unreadable document gives nullopt,
  // which equals no vector, so it aborts as well.
  if (program_arguments(text.value()) != std::vector<std::string>{program}) std::abort();
  return 0;
}
