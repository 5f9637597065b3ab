// What a native command sees of the call it is answering: who called, whether
// the call has been cancelled, the page's channels, the UI thread and the
// calling view's resources.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

#include "runtime/core/error.hpp"
#include "runtime/core/file_dialog.hpp"
#include "runtime/core/json.hpp"
#include "runtime/core/resource_table.hpp"

namespace velumetra::runtime {

// Identifies one web view for the life of the process (never reused).
using ViewId = std::uint64_t;

// A channel the page created (`new Channel()`) and passed in a call's arguments.
struct PageChannel {
  std::uint32_t callback = 0;
};

// What a call's context reaches outside itself. The call engine supplies one
// per call; a test can supply its own to watch a command from the outside.
class CallLinks {
 public:
  virtual ~CallLinks() = default;
  // Hands one channel message to the calling page, in the order of the calls.
  virtual void send(PageChannel channel, Json message) = 0;
  // Runs `work` on the UI thread and returns once it has run. Fails without
  // running it when `stop` is requested before the UI thread takes it up.
  virtual Result<void> run_on_ui_thread(std::function<void()> work, std::stop_token stop) = 0;
  virtual ResourceTable& resources() = 0;
  // Shows the desktop's file dialog over the calling view's window and waits for
  // the user. Fails with "cancelled" when `stop` is requested first.
  virtual Result<FileChoice> choose_file(const FileDialogRequest& request, std::stop_token stop);
};

class CallContext {
 public:
  CallContext(std::string window_label, ViewId view, std::stop_token stop,
              std::shared_ptr<CallLinks> links);
  CallContext(const CallContext&) = delete;
  CallContext& operator=(const CallContext&) = delete;

  const std::string& window_label() const { return window_label_; }
  ViewId view_id() const { return view_; }

  // True once the call is cancelled (the application is quitting). A command
  // that waits on something slow checks this, or hooks `stop_token()` with a
  // std::stop_callback, and returns soon after.
  bool cancelled() const { return stop_.stop_requested(); }
  std::stop_token stop_token() const { return stop_; }

  // Reads argument `name` as a page channel; fails with a clear error when
  // the argument is missing or is not a channel.
  static Result<PageChannel> channel(const Json& args, const char* name);
  // Sends one message on a page channel. Messages arrive in the order sent;
  // once the call has answered nothing more is sent (answers false).
  bool send(PageChannel channel, Json message);

  // Runs `work` on the UI thread, waits, and answers its result. Fails with
  // "cancelled" when the call is cancelled before the UI thread starts it;
  // once started, it is waited for. From the UI thread, it runs at once.
  template <class F>
  auto on_ui_thread(F&& work) -> Result<std::invoke_result_t<F&>> {
    using Value = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<Value>) {
      return links_->run_on_ui_thread([&work] { work(); }, stop_);
    } else {
      std::optional<Value> value;
      auto ran = links_->run_on_ui_thread([&] { value.emplace(work()); }, stop_);
      if (!ran) return ran.error();
      return std::move(*value);
    }
  }

  // The calling view's table of resources.
  ResourceTable& resources() { return links_->resources(); }

  // Asks the user for a file in the desktop's own dialog, over the calling
  // page's window, and waits for the answer: the path picked, or nothing when
  // the dialog was dismissed. This is the only way a command learns a path the
  // page may have read or written: the page never names one. Fails with
  // "cancelled" when the call is cancelled while the dialog is open.
  Result<FileChoice> choose_file(const FileDialogRequest& request) {
    return links_->choose_file(request, stop_);
  }

  // For the engine: after this, send() drops everything.
  void close_channels();

 private:
  std::string window_label_;
  ViewId view_;
  std::stop_token stop_;
  std::shared_ptr<CallLinks> links_;
  std::mutex send_mutex_;
  bool open_ = true;
};

}  // namespace velumetra::runtime
