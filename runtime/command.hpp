// Native commands that pages call through the command channel.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/call_context.hpp"
#include "runtime/error.hpp"
#include "runtime/json.hpp"

namespace velumetra::runtime {

// Where a command runs. Commands that touch windows, web views or the event
// registry run on the UI thread. Everything else runs on a serial queue: the
// calls of one queue run one at a time, in the order the pages made them, so a
// quick on-then-off can never end as on; different queues run side by side.
enum class CommandThread { ui, queue };

struct Command {
  using Handler = std::function<Result<Json>(const Json& args, CallContext& call)>;

  Command() = default;
  Command(std::string name_, CommandThread thread_, Handler run_, std::string queue_ = {})
      : name(std::move(name_)), thread(thread_), run(std::move(run_)), queue(std::move(queue_)) {}

  std::string name;
  CommandThread thread = CommandThread::queue;
  Handler run;
  // The queue's name; empty means the command's group, the part of its name
  // before the first '.', so each service gets one queue of its own.
  std::string queue;
};

// The queue a command's calls go to (meaningful for CommandThread::queue).
std::string queue_of(const Command& command);

class CommandRegistry {
 public:
  void add(Command command) { commands_[command.name] = std::move(command); }
  const Command* find(std::string_view name) const {
    auto it = commands_.find(std::string(name));
    return it == commands_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Command> commands_;
};

// Reads a member of a command's argument object, with a clear error naming it.
template <class T>
Result<T> argument(const Json& args, const char* name) {
  if (!args.is_object() || !args.contains(name)) {
    return fail(std::string("missing argument `") + name + "`");
  }
  try {
    return args.at(name).get<T>();
  } catch (const Json::exception&) {
    return fail(std::string("argument `") + name + "` has the wrong type");
  }
}

}  // namespace velumetra::runtime
