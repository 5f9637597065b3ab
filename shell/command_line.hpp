// The program's few options: it is a tray application, started without any.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/power_order.hpp"

namespace velumetra::shell {

struct CommandLineAnswer {
  bool run_application = true;  // false: print `text` and leave with `status`
  std::string text;
  int status = 0;
  // `--pause`, `--resume`, `--toggle`, `--test`: an order for the program that runs on the
  // display, or for this start to run.
  std::optional<PowerOrder> order;
};

// `--version` and `--help` answer at once; the four orders are read; anything else is refused.
CommandLineAnswer read_command_line(const std::vector<std::string_view>& arguments,
                                    std::string_view version);

}  // namespace velumetra::shell
