// Reading one command call from a page: the checks that come before the grant.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/command.hpp"

namespace velumetra::runtime {

// Not a limit on what the user may write (a list of ten thousand long messages
// is a few MiB): it only stops a runaway page from making this process parse and
// copy hundreds of MiB, since every call is read whole into memory.
inline constexpr std::size_t kMaxCallBytes = 64 * 1024 * 1024;
inline constexpr int kMaxCallNesting = 64;

struct CommandCall {
  std::string command;
  Json args;
};

// The message is the JSON text the bridge posts: {token, command, args}.
Result<CommandCall> parse_command_call(std::string_view message, std::string_view token);

}  // namespace velumetra::runtime
