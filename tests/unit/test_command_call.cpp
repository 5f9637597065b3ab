// Reading a page's call before the grant sees it: anything malformed or
// without this process's token is refused with a clear error.
#include <gtest/gtest.h>

#include "runtime/command_call.hpp"

namespace {

using velumetra::runtime::kMaxCallBytes;
using velumetra::runtime::kMaxCallNesting;
using velumetra::runtime::parse_command_call;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

TEST(CommandCall, ReadsCommandAndArguments) {
  const auto call = parse_command_call(
      R"({"token":"0123456789abcdef0123456789abcdef","command":"event.emit_to","args":{"target":"overlay"}})",
      kToken);
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call.value().command, "event.emit_to");
  EXPECT_EQ(call.value().args["target"], "overlay");
}

TEST(CommandCall, MissingOrNullArgumentsBecomeAnEmptyObject) {
  for (const char* text :
       {R"({"token":"0123456789abcdef0123456789abcdef","command":"app.name"})",
        R"({"token":"0123456789abcdef0123456789abcdef","command":"app.name","args":null})"}) {
    const auto call = parse_command_call(text, kToken);
    ASSERT_TRUE(call.ok()) << text;
    EXPECT_TRUE(call.value().args.is_object());
    EXPECT_TRUE(call.value().args.empty());
  }
}

TEST(CommandCall, RefusesMalformedCalls) {
  struct Case {
    std::string text;
    const char* error_part;
  };
  const std::string token = std::string(R"("token":")") + kToken + "\"";
  const Case cases[] = {
      {"not json", "not valid JSON"},
      // Half of a UTF-16 pair, as a page's JSON.stringify writes it: no JSON reader accepts it.
      {"{" + token + R"(,"command":"app.name","args":{"t":"\ud800"}})", "surrogate"},
      {"[1,2]", "not a JSON object"},
      {"{\"command\":\"app.name\"}", "own pages"},
      {R"({"token":"wrong","command":"app.name"})", "own pages"},
      {R"({"token":42,"command":"app.name"})", "own pages"},
      {"{" + token + "}", "names no command"},
      {"{" + token + R"(,"command":7})", "names no command"},
      {"{" + token + R"(,"command":""})", "names no command"},
      {"{" + token + R"(,"command":"app.name","args":[1]})", "must be a JSON object"},
      {"{" + token + R"(,"command":"app.name","args":"x"})", "must be a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto call = parse_command_call(c.text, kToken);
    ASSERT_FALSE(call.ok());
    EXPECT_NE(call.error().message.find(c.error_part), std::string::npos) << call.error().message;
  }
}

TEST(CommandCall, AcceptsTheSettingsOfALongList) {
  // Ten thousand messages of 300 accented characters, as the control page publishes them.
  std::string messages;
  for (int i = 0; i < 10000; ++i) {
    messages += (i ? ",\"" : "\"");
    for (int c = 0; c < 300; ++c) messages += "\u00e9";
    messages += "\"";
  }
  const std::string text = std::string(R"({"token":")") + kToken +
                           R"(","command":"event.emit_to","args":{"payload":{"messages":[)" +
                           messages + "]}}}";
  ASSERT_GT(text.size(), 4u * 1024 * 1024);
  const auto call = parse_command_call(text, kToken);
  ASSERT_TRUE(call.ok()) << call.error().message;
  EXPECT_EQ(call.value().args["payload"]["messages"].size(), 10000u);
}

TEST(CommandCall, RefusesOversizedAndDeeplyNestedCalls) {
  const std::string prefix =
      std::string(R"({"token":")") + kToken + R"(","command":"event.emit","args":{"payload":")";
  const std::string big = prefix + std::string(kMaxCallBytes, 'x') + "\"}}";
  EXPECT_FALSE(parse_command_call(big, kToken).ok());

  std::string deep =
      std::string(R"({"token":")") + kToken + R"(","command":"event.emit","args":{"payload":)";
  deep += std::string(100000, '[') + std::string(100000, ']') + "}}";
  const auto refused = parse_command_call(deep, kToken);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("nests deeper"), std::string::npos);

  // Brackets inside strings are text, not nesting.
  const std::string quoted = prefix + std::string(kMaxCallNesting * 4, '[') + "\"}}";
  EXPECT_TRUE(parse_command_call(quoted, kToken).ok());
}

}  // namespace
