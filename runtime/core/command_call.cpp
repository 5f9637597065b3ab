#include "runtime/core/command_call.hpp"

namespace velumetra::runtime {
namespace {

bool same_token(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

// Deep nesting would make later serialisation recurse without bound.
bool nesting_within(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

Result<CommandCall> parse_command_call(std::string_view message, std::string_view token) {
  if (message.size() > kMaxCallBytes) {
    return fail("the call is larger than " + std::to_string(kMaxCallBytes) + " bytes");
  }
  if (!nesting_within(message, kMaxCallNesting)) {
    return fail("the call nests deeper than " + std::to_string(kMaxCallNesting) + " levels");
  }
  // JSON text has no raw NUL; said plainly, since a C string would have ended there.
  if (message.find('\0') != std::string_view::npos) {
    return fail("the call is not valid JSON: it holds a NUL character");
  }
  Json parsed;
  try {
    parsed = Json::parse(message);
  } catch (const Json::exception& error) {
    // The parser's own words name the fault (an unpaired surrogate escape, a number
    // beyond a double); only its internal error number is left out.
    std::string_view detail = error.what();
    if (const auto end = detail.find("] "); end != std::string_view::npos) {
      detail.remove_prefix(end + 2);
    }
    return fail("the call is not valid JSON: " + std::string(detail));
  }
  if (!parsed.is_object()) return fail("the call is not a JSON object");
  const auto given = parsed.find("token");
  if (given == parsed.end() || !given->is_string() ||
      !same_token(given->get_ref<const std::string&>(), token)) {
    return fail("calls are only accepted from the application's own pages");
  }
  const auto command = parsed.find("command");
  if (command == parsed.end() || !command->is_string() ||
      command->get_ref<const std::string&>().empty()) {
    return fail("the call names no command");
  }
  CommandCall call{command->get<std::string>(), Json::object()};
  if (const auto args = parsed.find("args"); args != parsed.end() && !args->is_null()) {
    if (!args->is_object()) return fail("the arguments of a call must be a JSON object");
    call.args = *args;
  }
  return call;
}

}  // namespace velumetra::runtime
