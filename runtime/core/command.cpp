/*
 * Picks a command's serial queue name; an explicit one wins.
 */
#include "runtime/core/command.hpp"

namespace velumetra::runtime {

std::string queue_of(const Command& command) {
  if (!command.queue.empty()) return command.queue;
  // Without a '.', find gives npos and substr keeps the whole name.
  return command.name.substr(0, command.name.find('.'));
}

}  // namespace velumetra::runtime
