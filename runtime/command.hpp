// Native commands that pages call through the command channel.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "runtime/error.hpp"

namespace velumetra::runtime {

using Json = nlohmann::json;

// Who is calling: the label of the window whose page made the call.
struct CallContext {
  std::string window_label;
};

// Where a handler runs. Services do blocking work and run on the worker pool so
// the UI thread never waits on the file system or the network; handlers that
// touch windows or web views run on the UI thread.
enum class CommandThread { ui, worker };

struct Command {
  std::string name;
  CommandThread thread = CommandThread::worker;
  std::function<Result<Json>(const Json& args, const CallContext& caller)> run;
};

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
