/*
 * Reads the command line, then prints its answer, gives its order or runs the program.
 */
#include <cstdio>

#include "shell/command_line.hpp"
#include "shell/run.hpp"
#include "shell/user_language.hpp"

int main(int argc, char** argv) {
  // Comes first because read_command_line already returns translated text.
  velumetra::shell::speak_users_language();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const auto answer = velumetra::shell::read_command_line(arguments, VELUMETRA_VERSION_TEXT);
  if (!answer.run_application) {
    // Whatever a second start is given, it brings the running program forward.
    if (answer.status != 0 && velumetra::shell::show_running_program()) return 0;
    std::fputs(answer.text.c_str(), answer.status == 0 ? stdout : stderr);
    return answer.status;
  }
  if (answer.order) return velumetra::shell::give_order(*answer.order);
  // Reached only without an order; main then ends with status 0.
  velumetra::shell::run();
}
