// Native commands that pages call through the command channel.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/call_context.hpp"
#include "runtime/core/error.hpp"
#include "runtime/core/json.hpp"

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
  // Every command's name, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& [name, command] : commands_) all.push_back(name);
    return all;
  }

 private:
  std::map<std::string, Command> commands_;
};

// A JSON number as an integer of type T, only when it is a whole number in T's
// range: the plain conversion wraps negatives and is undefined for 1e300.
template <std::integral T>
std::optional<T> whole_number(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (!std::in_range<T>(number)) return std::nullopt;
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (!std::in_range<T>(number)) return std::nullopt;
    return static_cast<T>(number);
  }
  if (!value.is_number_float()) return std::nullopt;
  // Page script has only doubles: 3.0 is the whole number 3. The bounds are exact
  // doubles (2^63, 2^64), so the comparisons hold at the edges.
  const double number = value.get<double>();
  if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
  if (number < -9223372036854775808.0 || number >= 18446744073709551616.0) return std::nullopt;
  if (number < 0) {
    const auto whole = static_cast<std::int64_t>(number);
    if (!std::in_range<T>(whole)) return std::nullopt;
    return static_cast<T>(whole);
  }
  const auto whole = static_cast<std::uint64_t>(number);
  if (!std::in_range<T>(whole)) return std::nullopt;
  return static_cast<T>(whole);
}

// Reads a member of a command's argument object, with a clear error naming it.
template <class T>
Result<T> argument(const Json& args, const char* name) {
  if (!args.is_object() || !args.contains(name)) {
    return fail(std::string("missing argument `") + name + "`");
  }
  const auto& value = args.at(name);
  if constexpr (std::integral<T> && !std::same_as<T, bool>) {
    if (auto number = whole_number<T>(value)) return *number;
    return fail(std::string("argument `") + name + "` must be a whole number from " +
                std::to_string(std::numeric_limits<T>::min()) + " to " +
                std::to_string(std::numeric_limits<T>::max()));
  } else {
    try {
      return value.get<T>();
    } catch (const Json::exception&) {
      return fail(std::string("argument `") + name + "` has the wrong type");
    }
  }
}

}  // namespace velumetra::runtime
