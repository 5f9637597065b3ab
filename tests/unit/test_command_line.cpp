// The program's options: none starts it; two answer at once; four are orders for the running
// program; others are refused.
#include <gtest/gtest.h>

#include "shell/command_line.hpp"

namespace {

using velumetra::shell::PowerOrder;
using velumetra::shell::read_command_line;

// Both the help text and each refusal are checked against this exact line, so a new option has to
// change it here and in the program together.
constexpr const char* kUsage =
    "Usage: velumetra [--pause | --resume | --toggle | --test | --version | --help]";

TEST(CommandLine, AnswersVersionAndHelpAndRefusesTheRest) {
  // An empty argument list starts the program with no order. An order also sets run_application,
  // so the two cases differ just in the order field.
  const auto none = read_command_line({}, "1.2.3");
  EXPECT_TRUE(none.run_application);
  EXPECT_FALSE(none.order);

  const auto version = read_command_line({"--version"}, "1.2.3-rc.1");
  EXPECT_FALSE(version.run_application);
  EXPECT_EQ(version.text, "Velumetra 1.2.3-rc.1\n");
  EXPECT_EQ(version.status, 0);

  for (const char* option : {"--help", "-h"}) {
    const auto help = read_command_line({option}, "1.2.3");
    EXPECT_FALSE(help.run_application) << option;
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_NE(help.text.find(kUsage), std::string::npos);
    EXPECT_NE(help.text.find("XDG_DATA_HOME"), std::string::npos);
    // The line break and two spaces before the option, and the space after it, tie the match to a
    // line of its own. The usage line alone, where the same options stand between bars, would not
    // satisfy the search.
    for (const char* order : {"--pause", "--resume", "--toggle", "--test"}) {
      EXPECT_NE(help.text.find(std::string("\n  ") + order + " "), std::string::npos) << order;
    }
  }

  // One exact argument is accepted at most: --version and --help are each valid alone but refused
  // together, and the message then names the first, --version. Spelling, case and dashes count.
  // The first entry spells out the vector type so that the list's element type can be deduced.
  for (const auto& arguments : {std::vector<std::string_view>{"--verbose"},
                                {"--version", "--help"},
                                {"file.txt"},
                                {"--toggle", "--test"},
                                {"toggle"},
                                {"-pause"},
                                {"--Pause"},
                                {"--"}}) {
    const auto refused = read_command_line(arguments, "1.2.3");
    EXPECT_FALSE(refused.run_application) << arguments[0];
    EXPECT_FALSE(refused.order) << arguments[0];
    EXPECT_EQ(refused.status, 2) << arguments[0];
    EXPECT_EQ(refused.text,
              "velumetra: unknown option " + std::string(arguments[0]) + "\n" + kUsage + "\n");
  }
}

TEST(CommandLine, ReadsEachOrderForTheRunningProgram) {
  const std::pair<const char*, PowerOrder> cases[] = {
      {"--pause", PowerOrder::pause},
      {"--resume", PowerOrder::resume},
      {"--toggle", PowerOrder::toggle},
      {"--test", PowerOrder::test},
  };
  for (const auto& [option, order] : cases) {
    const auto answer = read_command_line({option}, "1.2.3");
    EXPECT_TRUE(answer.run_application) << option;
    ASSERT_TRUE(answer.order) << option;
    EXPECT_EQ(*answer.order, order) << option;
    EXPECT_EQ(answer.text, "") << option;
  }
}

}  // namespace
