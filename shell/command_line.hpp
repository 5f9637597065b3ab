// The program's few options: it is a tray application, started without any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velumetra::shell {

struct CommandLineAnswer {
  bool run_application = true;  // false: print `text` and leave with `status`
  std::string text;
  int status = 0;
};

// `--version` and `--help` answer at once; anything else is refused.
CommandLineAnswer read_command_line(const std::vector<std::string_view>& arguments,
                                    std::string_view version);

}  // namespace velumetra::shell
