// A platform held in memory, for the core's tests without a display: it logs what the core asks
// of it, keeps what each window and view was told (after they are gone too), and lets a test play
// the page's and the desktop's part from inside the run loop.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/platform.hpp"
#include "tests/unit/support/pumped_ui_thread.hpp"

namespace velumetra::test {

using runtime::Json;

// Everything one window and its view were told, kept by the platform.
struct WindowRecord {
  runtime::WindowDefinition definition;
  runtime::WebViewOptions options;
  runtime::PageEvents page;  // the core's handlers, for the test to call as the page
  bool shared_a_process = false;
  bool alive = false;
  bool opened_visible = false;
  bool opened_hidden = false;
  bool icon_set = false;
  std::string uri;
  std::vector<std::string> loads;
  std::vector<std::pair<std::uint32_t, Json>> deliveries;
  std::vector<std::string> answers;  // each call's answer: its JSON text, or "error: <message>"
  runtime::WindowEventSink sink;
  runtime::HostWindow* window = nullptr;
  // The desktop around the window, as the test sets it, and what the window was asked.
  std::vector<runtime::Monitor> monitors;
  bool spans_monitors = true;
  bool lets_clicks_through = true;
  std::vector<runtime::Point> moves;
  std::vector<std::size_t> covered;  // each cover_monitor()'s index
  bool shown = false;
  bool passes_clicks = false;
  runtime::DesktopHandlers desktop;  // the last watch's, for the test to call as the desktop
};

// A file dialog asked for: the label of the window it was put above, and the core's answer, for
// the test to give as the user.
struct DialogRecord {
  std::string parent;
  runtime::FileDialogRequest request;
  runtime::FileDialogDone done;
};

class MemoryWebView final : public runtime::WebView {
 public:
  explicit MemoryWebView(WindowRecord& record) : record_(record) {}
  void load_own_page(const std::string& uri) override {
    record_.loads.push_back(uri);
    record_.uri = uri;
  }
  std::string uri() const override { return record_.uri; }
  void deliver(std::uint32_t callback, const Json& data) override {
    record_.deliveries.emplace_back(callback, data);
  }

 private:
  WindowRecord& record_;
};

class MemoryWindow final : public runtime::HostWindow {
 public:
  MemoryWindow(WindowRecord& record, std::vector<DialogRecord>& dialogs,
               std::vector<std::string>& log)
      : record_(record), dialogs_(dialogs), log_(log), view_(record) {
    record_.alive = true;
    record_.window = this;
  }
  ~MemoryWindow() override {
    log_.push_back("window gone " + record_.definition.label);
    record_.alive = false;
    record_.window = nullptr;
  }

  const std::string& label() const override { return record_.definition.label; }
  bool alive() const override { return record_.alive; }
  runtime::WebView& webview() override { return view_; }
  void open(bool visible) override {
    (visible ? record_.opened_visible : record_.opened_hidden) = true;
  }
  std::unique_ptr<runtime::Watch> watch_desktop(runtime::DesktopHandlers) override;
  void set_icon(const runtime::RgbaImage&) override { record_.icon_set = true; }

  runtime::Result<std::vector<runtime::Monitor>> monitors() const override {
    return record_.monitors;
  }
  bool spans_monitors() const override { return record_.spans_monitors; }
  bool lets_clicks_through() const override { return record_.lets_clicks_through; }

 private:
  runtime::Result<void> move_impl(runtime::Point to) override {
    record_.moves.push_back(to);
    return runtime::success();
  }
  runtime::Result<void> resize_impl(runtime::Size) override { return runtime::success(); }
  runtime::Result<void> set_ignore_cursor_events_impl(bool ignore) override {
    record_.passes_clicks = ignore;
    return runtime::success();
  }
  runtime::Result<void> set_always_on_top_impl(bool) override { return runtime::success(); }
  runtime::Result<void> show_impl() override {
    record_.shown = true;
    return runtime::success();
  }
  runtime::Result<void> hide_impl() override { return runtime::success(); }
  runtime::Result<bool> is_visible_impl() const override { return record_.opened_visible; }
  runtime::Result<void> unminimize_impl() override { return runtime::success(); }
  runtime::Result<void> set_focus_impl() override { return runtime::success(); }
  runtime::Result<void> cover_monitor_impl(std::size_t index) override {
    record_.covered.push_back(index);
    return runtime::success();
  }
  void show_file_dialog_impl(const runtime::FileDialogRequest& request,
                             runtime::FileDialogDone done) override {
    dialogs_.push_back({record_.definition.label, request, std::move(done)});
  }

  WindowRecord& record_;
  std::vector<DialogRecord>& dialogs_;
  std::vector<std::string>& log_;
  MemoryWebView view_;
};

// Logs its own end: "<what> released".
class LoggedWatch final : public runtime::Watch {
 public:
  LoggedWatch(std::vector<std::string>& log, std::string what)
      : log_(log), what_(std::move(what)) {}
  ~LoggedWatch() override { log_.push_back(what_ + " released"); }

 private:
  std::vector<std::string>& log_;
  std::string what_;
};

inline std::unique_ptr<runtime::Watch> MemoryWindow::watch_desktop(
    runtime::DesktopHandlers handlers) {
  record_.desktop = std::move(handlers);
  return std::make_unique<LoggedWatch>(log_, "desktop watch of " + record_.definition.label);
}

class MemoryTray final : public runtime::TrayIcon {
 public:
  MemoryTray(std::vector<std::string>& log, std::string id) : log_(log), id_(std::move(id)) {}
  ~MemoryTray() override { log_.push_back("tray released"); }
  const std::string& id() const override { return id_; }
  void set_entry_label(const std::string& entry_id, const std::string& label) override {
    log_.push_back("tray entry " + entry_id + ": " + label);
  }

 private:
  std::vector<std::string>& log_;
  std::string id_;
};

// The claim on the display, as a test sets it up: held by this start or by another one.
struct ClaimRecord {
  std::string name;                     // the name the core claimed
  bool held_elsewhere = false;          // another start holds it
  std::string failure;                  // when set, claiming fails with it
  bool holder_asked = false;            // this start asked the holder to show itself
  std::function<void()> asked_to_show;  // the core's handler, for the test to call as another start
  std::vector<std::string> handed;      // the requests this start handed to the holder
  // The core's request handler, for the test to call as another start with a request.
  std::function<void(const std::string&)> requested;
};

class MemoryClaim final : public runtime::InstanceClaim {
 public:
  MemoryClaim(ClaimRecord& record, std::vector<std::string>& log) : record_(record), log_(log) {}
  ~MemoryClaim() override { log_.push_back("claim released"); }
  bool held_elsewhere() const override { return record_.held_elsewhere; }
  void ask_holder_to_show() override { record_.holder_asked = true; }
  void on_asked_to_show(std::function<void()> handler) override {
    record_.asked_to_show = std::move(handler);
  }
  void ask_holder(const std::string& request) override { record_.handed.push_back(request); }
  void on_request(std::function<void(const std::string&)> handler) override {
    record_.requested = std::move(handler);
  }

 private:
  ClaimRecord& record_;
  std::vector<std::string>& log_;
};

class MemoryEngine final : public runtime::WebEngine {
 public:
  MemoryEngine(std::map<std::string, WindowRecord>& windows, std::vector<DialogRecord>& dialogs,
               std::vector<std::string>& log)
      : windows_(windows), dialogs_(dialogs), log_(log) {}
  ~MemoryEngine() override { log_.push_back("web engine stopped"); }

  std::unique_ptr<runtime::HostWindow> create_window(const runtime::WindowDefinition& definition,
                                                     const runtime::WebViewOptions& options,
                                                     runtime::PageEvents page,
                                                     runtime::WindowEventSink sink,
                                                     const runtime::WebView* share) override {
    log_.push_back("create window " + definition.label);
    auto& record = windows_[definition.label];
    record.definition = definition;
    record.options = options;
    record.page = std::move(page);
    record.sink = std::move(sink);
    record.shared_a_process = share != nullptr;
    return std::make_unique<MemoryWindow>(record, dialogs_, log_);
  }

 private:
  std::map<std::string, WindowRecord>& windows_;
  std::vector<DialogRecord>& dialogs_;
  std::vector<std::string>& log_;
};

class MemoryPlatform final : public runtime::Platform {
 public:
  // What prepare_process() says it set.
  std::vector<std::string> environment{"ENGINE_SETTING"};
  // When set, open_display() fails with it.
  std::string display_failure;
  // The display choose_display() names.
  runtime::DisplayName display{runtime::DisplayKind::x11, ":7"};
  ClaimRecord claim;
  // The names ask_instance_to_show() was given, and whether a holder answers there.
  std::vector<std::string> asked_to_show;
  bool holder_runs = false;
  // Each file dialog asked for, over any window.
  std::vector<DialogRecord> dialogs;

  std::vector<std::string> log;
  std::map<std::string, WindowRecord> windows;
  bool loop_ran = false;
  std::function<const runtime::WebView*()> automation_view;
  std::function<void()> end_request;
  // The desktop's side of the lock watch and of each global shortcut asked for, for the test to
  // call as the desktop.
  std::function<void(bool)> screen_lock;
  struct ShortcutRecord {
    runtime::GlobalShortcut shortcut;
    std::function<void()> activated;
  };
  std::vector<ShortcutRecord> shortcuts;

  // Steps of the test, run in order inside the loop once nothing else is to be done. A step of
  // during_loop_until answers false to be tried again later (a call's answer may come from
  // another thread).
  void during_loop_until(std::function<bool()> step) { steps_.push_back(std::move(step)); }
  void during_loop(std::function<void()> step) {
    steps_.push_back([step = std::move(step)] {
      step();
      return true;
    });
  }

  // Posts a call as the page of `label` would, with the token the window's page was given.
  void call(const std::string& label, const std::string& command, Json args = Json::object(),
            std::string token = {}) {
    auto& record = windows.at(label);
    if (token.empty()) token = record.options.bridge_token;
    const auto message = Json{{"token", token}, {"command", command}, {"args", args}}.dump();
    record.page.call(message, std::make_unique<Reply>(record));
  }

  std::vector<std::string> prepare_process() override {
    log.push_back("prepare process");
    return environment;
  }
  runtime::DisplayName choose_display() override {
    log.push_back("choose display");
    return display;
  }
  runtime::Result<std::unique_ptr<runtime::InstanceClaim>> claim_instance(
      const std::string& name) override {
    log.push_back("claim " + name);
    claim.name = name;
    if (!claim.failure.empty()) return runtime::fail(claim.failure);
    return std::unique_ptr<runtime::InstanceClaim>(std::make_unique<MemoryClaim>(claim, log));
  }
  bool ask_instance_to_show(const std::string& name) override {
    asked_to_show.push_back(name);
    return holder_runs;
  }
  bool ask_instance(const std::string& name, const std::string& request) override {
    asked_to_show.push_back(name + " " + request);
    return holder_runs;
  }
  runtime::Result<void> open_display(const runtime::Identity&) override {
    log.push_back("open display");
    if (!display_failure.empty()) return runtime::fail(display_failure);
    return runtime::success();
  }
  std::unique_ptr<runtime::UiThread> new_ui_thread() override {
    auto ui = std::make_unique<PumpedUiThread>();
    ui_ = ui.get();
    return ui;
  }
  std::unique_ptr<runtime::WebEngine> start_web_engine(
      const runtime::Identity&, const runtime::PageFileTable&,
      std::function<const runtime::WebView*()> chosen) override {
    log.push_back("start web engine");
    automation_view = std::move(chosen);
    return std::make_unique<MemoryEngine>(windows, dialogs, log);
  }
  runtime::Result<std::unique_ptr<runtime::TrayIcon>> create_tray(
      runtime::TrayDescription description) override {
    return std::unique_ptr<runtime::TrayIcon>(std::make_unique<MemoryTray>(log, description.id));
  }
  std::unique_ptr<runtime::Watch> watch_screen_lock(std::function<void(bool)> changed) override {
    screen_lock = std::move(changed);
    return std::make_unique<LoggedWatch>(log, "screen lock watch");
  }
  std::unique_ptr<runtime::Watch> bind_global_shortcut(runtime::GlobalShortcut shortcut,
                                                       std::function<void()> activated) override {
    shortcuts.push_back({std::move(shortcut), std::move(activated)});
    return std::make_unique<LoggedWatch>(log, "global shortcut");
  }
  std::unique_ptr<runtime::Watch> on_end_request(std::function<void()> handler) override {
    end_request = std::move(handler);
    return std::make_unique<LoggedWatch>(log, "end requests");
  }

  // Runs posted tasks and the test's steps until quit; a test that never quits fails here
  // instead of hanging.
  void run_loop() override {
    using namespace std::chrono_literals;
    log.push_back("run loop");
    loop_ran = true;
    quit_ = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!quit_) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the application never quit";
        return;
      }
      if (ui_->run_one(0ms)) continue;
      if (!steps_.empty()) {
        if (steps_.front()()) {
          steps_.pop_front();
          continue;
        }
      }
      (void)ui_->run_one(5ms);
    }
  }
  void quit_loop() override { quit_ = true; }

 private:
  class Reply final : public runtime::CallReply {
   public:
    explicit Reply(WindowRecord& record) : record_(record) {}
    void answer(const runtime::Result<Json>& result) override {
      record_.answers.push_back(result ? result.value().dump()
                                       : "error: " + result.error().message);
    }

   private:
    WindowRecord& record_;
  };

  PumpedUiThread* ui_ = nullptr;
  std::deque<std::function<bool()>> steps_;
  bool quit_ = false;
};

}  // namespace velumetra::test
