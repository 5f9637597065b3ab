// The program's options: none starts it; two answer at once; others are refused.
#include <gtest/gtest.h>

#include "shell/command_line.hpp"

namespace {

using velumetra::shell::read_command_line;

// The version text is passed in, so the tests can expect fixed strings. An empty option list is
// the one input that starts the program.
TEST(CommandLine, AnswersVersionAndHelpAndRefusesTheRest) {
  EXPECT_TRUE(read_command_line({}, "1.2.3").run_application);

  const auto version = read_command_line({"--version"}, "1.2.3-rc.1");
  EXPECT_FALSE(version.run_application);
  EXPECT_EQ(version.text, "Velumetra 1.2.3-rc.1\n");
  EXPECT_EQ(version.status, 0);

  for (const char* option : {"--help", "-h"}) {
    const auto help = read_command_line({option}, "1.2.3");
    EXPECT_FALSE(help.run_application) << option;
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_NE(help.text.find("Usage: velumetra [--version | --help]"), std::string::npos);
    EXPECT_NE(help.text.find("XDG_DATA_HOME"), std::string::npos);
  }

  // An option is accepted only when it stands alone: "--version" followed by "--help" is refused,
  // and the message names the first of the two.
  for (const auto& arguments :
       {std::vector<std::string_view>{"--verbose"}, {"--version", "--help"}, {"file.txt"}}) {
    const auto refused = read_command_line(arguments, "1.2.3");
    EXPECT_FALSE(refused.run_application) << arguments[0];
    EXPECT_EQ(refused.status, 2) << arguments[0];
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // rest free.
    EXPECT_EQ(refused.text.rfind("velumetra: unknown option " + std::string(arguments[0]), 0), 0u);
  }
}

}  // namespace
