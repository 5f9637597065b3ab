// Reading a page's call before the grant sees it: anything malformed or
// without this process's token is refused with a clear error.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/core/command_call.hpp"

namespace {

using velumetra::runtime::argument;
using velumetra::runtime::Json;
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

// Text the parser must not take in part: a NUL would have ended a C string early
// and left a valid prefix; an escaped lone surrogate is no character at all; a
// number beyond a double's range is no number.
TEST(CommandCall, RefusesNulAndUnpairedSurrogatesWithTheirReason) {
  const std::string call = std::string(R"({"token":")") + kToken + R"(","command":"app.name"})";
  struct Case {
    std::string text;
    const char* error_part;
  };
  const Case cases[] = {
      {call + std::string(1, '\0') + "garbage", "NUL"},
      {call.substr(0, 20) + std::string(1, '\0') + call.substr(20), "NUL"},
      {std::string(R"({"token":")") + kToken + R"(","command":"x","args":{"a":"\ud800"}})",
       "surrogate"},
      {std::string(R"({"token":")") + kToken + R"(","command":"x","args":{"a":"\udc00x"}})",
       "surrogate"},
      {std::string(R"({"token":")") + kToken + R"(","command":"x","args":{"n":1e400}})",
       "overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto refused = parse_command_call(c.text, kToken);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find(c.error_part), std::string::npos)
        << refused.error().message;
  }
  // An escaped NUL and a whole surrogate pair are ordinary text.
  const auto fine = parse_command_call(std::string(R"({"token":")") + kToken +
                                           R"(","command":"x","args":{"a":"\u0000\ud83d\ude00"}})",
                                       kToken);
  ASSERT_TRUE(fine.ok()) << fine.error().message;
  EXPECT_EQ(fine.value().args["a"], std::string("\0\xF0\x9F\x98\x80", 5));
}

// Page script has only doubles; an integer argument takes whole numbers in its
// type's range and nothing else, never a wrapped or undefined conversion.
TEST(CommandArgument, IntegersAreWholeAndInRange) {
  struct Case {
    const char* json;
    std::optional<std::uint32_t> as_uint32;
    std::optional<std::int32_t> as_int32;
  };
  const Case cases[] = {
      {"0", 0u, 0},
      {"3.0", 3u, 3},
      {"-0.0", 0u, 0},
      {"4294967295", 4294967295u, std::nullopt},
      {"2147483647", 2147483647u, 2147483647},
      {"-2147483648", std::nullopt, -2147483647 - 1},
      {"-1", std::nullopt, -1},
      {"4294967296", std::nullopt, std::nullopt},
      {"1.5", std::nullopt, std::nullopt},
      {"1e300", std::nullopt, std::nullopt},
      {"-1e300", std::nullopt, std::nullopt},
      {"18446744073709551615", std::nullopt, std::nullopt},
      {"\"3\"", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Json args = {{"n", Json::parse(c.json)}};
    const auto as_uint32 = argument<std::uint32_t>(args, "n");
    const auto as_int32 = argument<std::int32_t>(args, "n");
    ASSERT_EQ(as_uint32.ok(), c.as_uint32.has_value());
    ASSERT_EQ(as_int32.ok(), c.as_int32.has_value());
    if (c.as_uint32) {
      EXPECT_EQ(as_uint32.value(), *c.as_uint32);
    }
    if (c.as_int32) {
      EXPECT_EQ(as_int32.value(), *c.as_int32);
    }
    if (!c.as_uint32) {
      EXPECT_EQ(as_uint32.error().message,
                "argument `n` must be a whole number from 0 to 4294967295");
    }
  }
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
