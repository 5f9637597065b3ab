// Reading one command call from a page: the checks that come before the grant.
#pragma once

#include <string>
#include <string_view>

#include "runtime/command.hpp"

namespace velumetra::runtime {

inline constexpr std::size_t kMaxCallBytes = 1024 * 1024;
inline constexpr int kMaxCallNesting = 64;

struct CommandCall {
  std::string command;
  Json args;
};

// The message is the JSON text the bridge posts: {token, command, args}.
Result<CommandCall> parse_command_call(std::string_view message, std::string_view token);

}  // namespace velumetra::runtime
