/*
 * Gives a running command its link back to the page: it reads channel arguments and sends messages
 * until the channels are closed. One mutex guards the open flag, shared by sending and closing.
 */
#include "runtime/core/call_context.hpp"

namespace velumetra::runtime {

namespace {
constexpr const char* kChannelKey = "__channel";
}

CallContext::CallContext(std::string window_label, ViewId view, std::stop_token stop,
                         std::shared_ptr<CallLinks> links)
    : window_label_(std::move(window_label)),
      view_(view),
      stop_(std::move(stop)),
      links_(std::move(links)) {}

Result<PageChannel> CallContext::channel(const Json& args, const char* name) {
  if (!args.is_object() || !args.contains(name)) {
    return fail(std::string("missing argument `") + name + "`");
  }
  const auto& given = args.at(name);
  // A channel is an object with this one member: `{"__channel": 7}` gives channel 7, while a
  // second member, a 0 or a fraction is refused. The upper limit keeps the id within 32 bits.
  const auto id = given.is_object() && given.size() == 1 ? given.find(kChannelKey) : given.end();
  if (id == given.end() || !id->is_number_integer() || id->get<std::int64_t>() <= 0 ||
      id->get<std::int64_t>() > INT64_C(0xffffffff)) {
    return fail(std::string("argument `") + name + "` is not a channel");
  }
  return PageChannel{id->get<std::uint32_t>()};
}

Result<FileChoice> CallLinks::choose_file(const FileDialogRequest&, std::stop_token) {
  return fail("this shell has no file dialog");
}

bool CallContext::send(PageChannel channel, Json message) {
  // Held while handing over, so close_channels() cannot slip between the check
  // and the send and let a message follow the answer.
  std::lock_guard lock(send_mutex_);
  // False tells the command that its message was dropped.
  if (!open_) return false;
  links_->send(channel, std::move(message));
  return true;
}

void CallContext::close_channels() {
  std::lock_guard lock(send_mutex_);
  // Nothing here sets it back to true, so closing is final.
  open_ = false;
}

}  // namespace velumetra::runtime
