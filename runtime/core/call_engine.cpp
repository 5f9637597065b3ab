#include "runtime/core/call_engine.hpp"

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/core/command_call.hpp"
#include "runtime/core/serial_queue.hpp"

namespace velumetra::runtime {
namespace {

constexpr const char* kQuitting = "the application is quitting";

// One web view as the engine knows it. `deliver`, `dialogs` and `open` are touched
// on the UI thread only; `page` is read by workers to stamp their calls.
struct View {
  PageDelivery deliver;
  FileDialogParent* dialogs = nullptr;
  ResourceTable resources;
  std::atomic<std::uint64_t> page{0};
  bool open = true;
};

// Work handed to the UI thread by a worker, and where the two meet again.
struct UiJob {
  enum class Stage { waiting, running, done, skipped };
  std::mutex mutex;
  std::condition_variable_any changed;
  Stage stage = Stage::waiting;
  std::function<void()> work;
  std::exception_ptr failure;

  void run() {
    {
      std::lock_guard lock(mutex);
      if (stage != Stage::waiting) return;
      stage = Stage::running;
    }
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard lock(mutex);
      stage = Stage::done;
    }
    changed.notify_all();
  }
};

// Where a worker waits for the user's answer to a file dialog. The UI thread may
// answer after the worker gave up (the call was cancelled): the answer is dropped.
struct DialogAnswer {
  std::mutex mutex;
  std::condition_variable_any given;
  std::optional<Result<FileChoice>> choice;

  void give(Result<FileChoice> answer) {
    {
      std::lock_guard lock(mutex);
      if (!choice) choice.emplace(std::move(answer));
    }
    given.notify_all();
  }

  Result<FileChoice> wait(std::stop_token stop) {
    std::unique_lock lock(mutex);
    given.wait(lock, stop, [&] { return choice.has_value(); });
    if (!choice) return fail("cancelled");
    return std::move(*choice);
  }
};

// A call's way out: its page, the UI thread, its view's resources, the file dialog.
class EngineLinks : public CallLinks {
 public:
  EngineLinks(std::shared_ptr<View> view, UiThread& ui)
      : view_(std::move(view)), page_(view_->page.load()), ui_(ui) {}

  void send(PageChannel channel, Json message) override {
    std::uint64_t index;
    {
      std::lock_guard lock(mutex_);
      index = next_index_[channel.callback]++;
    }
    Json envelope{{"index", index}, {"message", std::move(message)}};
    ui_.post([view = view_, page = page_, channel, envelope = std::move(envelope)] {
      // A reloaded page has other callbacks under the same numbers.
      if (view->open && view->page.load() == page) view->deliver(channel.callback, envelope);
    });
  }

  Result<void> run_on_ui_thread(std::function<void()> work, std::stop_token stop) override {
    if (ui_.is_current()) {
      work();
      return success();
    }
    auto job = std::make_shared<UiJob>();
    job->work = std::move(work);
    ui_.post([job] { job->run(); });
    std::unique_lock lock(job->mutex);
    job->changed.wait(lock, stop, [&] { return job->stage == UiJob::Stage::done; });
    if (job->stage == UiJob::Stage::waiting) {
      job->stage = UiJob::Stage::skipped;
      return fail("cancelled");
    }
    // Once started it must be waited for: it may be using the caller's data.
    job->changed.wait(lock, [&] { return job->stage == UiJob::Stage::done; });
    if (job->failure) std::rethrow_exception(job->failure);
    return success();
  }

  ResourceTable& resources() override { return view_->resources; }

  Result<FileChoice> choose_file(const FileDialogRequest& request, std::stop_token stop) override {
    // The dialog answers through the UI thread, which this call would be holding.
    if (ui_.is_current()) return fail("a file dialog cannot be awaited on the UI thread");
    auto answer = std::make_shared<DialogAnswer>();
    ui_.post([view = view_, request, answer] {
      if (!view->open) return answer->give(fail("the calling page is gone"));
      if (!view->dialogs) return answer->give(fail("this shell has no file dialog"));
      view->dialogs->show_file_dialog(
          request, [answer](Result<FileChoice> choice) { answer->give(std::move(choice)); });
    });
    return answer->wait(stop);
  }

 private:
  std::shared_ptr<View> view_;
  std::uint64_t page_;
  UiThread& ui_;
  std::mutex mutex_;
  std::map<std::uint32_t, std::uint64_t> next_index_;
};

Result<Json> run_command(const Command& command, const Json& args, CallContext& call) {
  try {
    return command.run(args, call);
  } catch (const std::exception& error) {
    return fail(command.name + " failed: " + error.what());
  } catch (...) {
    return fail(command.name + " failed");
  }
}

}  // namespace

struct CallEngine::State {
  State(const CommandRegistry& commands_, const PermissionGrant& grant_, std::string token_,
        UiThread& ui_)
      : commands(commands_), grant(grant_), token(std::move(token_)), ui(ui_) {}

  const CommandRegistry& commands;
  const PermissionGrant& grant;
  const std::string token;
  UiThread& ui;
  std::stop_source quitting;
  std::map<ViewId, std::shared_ptr<View>> views;               // UI thread only
  std::map<std::string, std::unique_ptr<SerialQueue>> queues;  // UI thread only
  bool shut_down = false;

  // Answers go through the UI queue even when they are ready at once, so that
  // they follow every channel message the call sent.
  void answer(std::shared_ptr<CallReply> reply, Result<Json> result) {
    ui.post([reply = std::move(reply), result = std::move(result)] { reply->answer(result); });
  }

  void run_call(const Command& command, const Json& args, const CallOrigin& origin,
                const std::shared_ptr<View>& view, const std::shared_ptr<CallReply>& reply) {
    CallContext call(origin.window_label, origin.view, quitting.get_token(),
                     std::make_shared<EngineLinks>(view, ui));
    auto result = run_command(command, args, call);
    call.close_channels();
    answer(reply, std::move(result));
  }

  SerialQueue& queue(const std::string& name) {
    auto& queue = queues[name];
    if (!queue) queue = std::make_unique<SerialQueue>(name);
    return *queue;
  }
};

CallEngine::CallEngine(const CommandRegistry& commands, const PermissionGrant& grant,
                       std::string token, UiThread& ui)
    : state_(std::make_shared<State>(commands, grant, std::move(token), ui)) {}

CallEngine::~CallEngine() {
  if (!state_->shut_down) (void)shutdown(std::chrono::milliseconds(0));
}

void CallEngine::open_view(ViewId view, PageDelivery deliver, FileDialogParent* dialogs) {
  auto known = std::make_shared<View>();
  known->deliver = std::move(deliver);
  known->dialogs = dialogs;
  state_->views[view] = std::move(known);
}

void CallEngine::page_changed(ViewId view) {
  const auto found = state_->views.find(view);
  if (found == state_->views.end()) return;
  found->second->page.fetch_add(1);
  found->second->resources.clear();
}

void CallEngine::close_view(ViewId view) {
  const auto found = state_->views.find(view);
  if (found == state_->views.end()) return;
  found->second->open = false;
  found->second->resources.clear();
  state_->views.erase(found);
}

void CallEngine::handle(const CallOrigin& origin, std::string_view message,
                        std::unique_ptr<CallReply> reply_to) {
  auto& state = *state_;
  std::shared_ptr<CallReply> reply(std::move(reply_to));
  auto call = parse_command_call(message, state.token);
  if (!call) return state.answer(reply, call.error());
  auto& [name, args] = call.value();
  if (auto allowed = state.grant.check(origin.window_label, origin.own_page, name, args);
      !allowed) {
    return state.answer(reply, allowed.error());
  }
  const auto* command = state.commands.find(name);
  if (!command) {
    return state.answer(reply, fail("operation `" + name + "` is not available in this shell"));
  }
  const auto view = state.views.find(origin.view);
  if (view == state.views.end()) return state.answer(reply, fail("the calling page is gone"));
  if (state.shut_down) return state.answer(reply, fail(kQuitting));

  if (command->thread == CommandThread::ui) {
    return state.run_call(*command, args, origin, view->second, reply);
  }
  // The task keeps the state alive: it may still run while the engine goes.
  SerialQueue::Task task{
      [state = state_, command, args = std::move(args), origin, view = view->second, reply] {
        state->run_call(*command, args, origin, view, reply);
      },
      [state = state_, reply] { state->answer(reply, fail(kQuitting)); }};
  state.queue(queue_of(*command)).push(std::move(task));
}

bool CallEngine::shutdown(std::chrono::milliseconds grace) {
  auto& state = *state_;
  state.shut_down = true;
  // Queues first: a call that ends because it was cancelled must not let the
  // next one in its queue start.
  for (auto& [name, queue] : state.queues) queue->stop();
  state.quitting.request_stop();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  bool all_ended = true;
  for (auto& [name, queue] : state.queues) {
    all_ended = queue->wait_until_ended(deadline) && all_ended;
  }
  state.queues.clear();
  return all_ended;
}

}  // namespace velumetra::runtime
