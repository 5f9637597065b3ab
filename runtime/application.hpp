// The shell's application: built from the generated context, owns the run loop
// and the registries (windows by label, tray icons, services, listeners).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/app_context.hpp"
#include "runtime/command.hpp"
#include "runtime/command_channel.hpp"
#include "runtime/event_bus.hpp"
#include "runtime/gobject_ptr.hpp"
#include "runtime/page_files.hpp"
#include "runtime/permission_grant.hpp"
#include "runtime/service.hpp"
#include "runtime/tray/tray_icon.hpp"
#include "runtime/window.hpp"

namespace velumetra::runtime {

class Application;

using SetupHook = std::function<Result<void>(Application&)>;
using WindowEventHook = std::function<void(Window&, WindowEvent&)>;

class Builder {
 public:
  Builder& service(std::unique_ptr<Service> service);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHook hook);

  // Runs until an exit is requested; answers the exit status. Fails when the
  // display cannot be opened, a window cannot be created or the setup hook fails.
  Result<int> run(AppContext context, PermissionGrant grant);

 private:
  std::vector<std::unique_ptr<Service>> services_;
  SetupHook setup_;
  WindowEventHook window_event_;
};

class Application {
 public:
  Application(AppContext context, PermissionGrant grant,
              std::vector<std::unique_ptr<Service>> services, WindowEventHook window_event);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const AppContext& context() const { return context_; }
  // Looked up by label each time: a handler holds no window of its own.
  Window* window(std::string_view label);
  // Keeps a tray icon alive for the life of the process.
  void keep_tray(std::unique_ptr<TrayIcon> tray);
  // Ends the run loop; run() then answers `status`.
  void exit(int status);

  // Internal to the shell layer.
  Result<void> create_windows();
  int run_loop();
  void emit(const std::vector<Delivery>& deliveries);
  EventBus& events() { return events_; }

 private:
  void register_builtin_commands();
  void on_window_event(Window& window, WindowEvent& event);
  void install_signal_handlers();
  std::vector<std::string_view> collect_page_scripts() const;

  AppContext context_;
  PermissionGrant grant_;
  std::vector<std::unique_ptr<Service>> services_;
  WindowEventHook window_event_;
  CommandRegistry commands_;
  EventBus events_;
  std::string bridge_token_;
  PageFileTable page_files_;
  GObjectPtr<WebKitWebContext> web_context_;
  std::unique_ptr<CommandChannel> channel_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::vector<std::unique_ptr<TrayIcon>> trays_;
  GMainLoop* loop_ = nullptr;
  int exit_status_ = 0;
  std::vector<guint> signal_sources_;
};

}  // namespace velumetra::runtime
