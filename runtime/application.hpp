// The shell's application: built from the generated context, owns the run loop
// and the registries (windows by label, tray icons, services, listeners).
// The platform's half sits behind Application::Impl.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/app_context.hpp"
#include "runtime/desktop_watch.hpp"
#include "runtime/event_bus.hpp"
#include "runtime/permission_grant.hpp"
#include "runtime/service.hpp"
#include "runtime/tray/tray_icon.hpp"
#include "runtime/window.hpp"

namespace velumetra::runtime {

class Application;

using SetupHook = std::function<Result<void>(Application&)>;
using WindowEventHook = std::function<void(Window&, WindowEvent&)>;
using AnotherStartHook = std::function<void(Application&)>;

class Builder {
 public:
  Builder& service(std::unique_ptr<Service> service);
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHook hook);
  // One program runs per user and display: a later start on the same display has the
  // running one call `hook` (on its run loop) and ends with status 0.
  Builder& on_another_start(AnotherStartHook hook);

  // Runs until an exit is requested; answers the exit status (0 at once when the program
  // already runs on this display). Fails when a service refuses its configuration, the
  // display cannot be opened, a window cannot be created or the setup hook fails; the
  // error's message is then the whole line for standard error.
  Result<int> run(AppContext context, PermissionGrant grant);

 private:
  std::vector<std::unique_ptr<Service>> services_;
  SetupHook setup_;
  WindowEventHook window_event_;
  AnotherStartHook another_start_;
};

// Each service gets its configuration, in order; the first refusal ends it.
Result<void> configure_services(const std::vector<std::unique_ptr<Service>>& services,
                                const AppContext& context);

class Application {
 public:
  Application(AppContext context, PermissionGrant grant,
              std::vector<std::unique_ptr<Service>> services, WindowEventHook window_event);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const AppContext& context() const;
  // Looked up by label each time: a handler holds no window of its own.
  Window* window(std::string_view label);
  // Keeps a tray icon alive for the life of the process.
  void keep_tray(std::unique_ptr<TrayIcon> tray);
  // Ends the run loop; run() then answers `status`.
  void exit(int status);
  // The last event of `group` addressed to the window is given again to its page when the
  // page is replaced (a crash of its process, a reload), once the new page listens to it.
  void retain_events(std::string_view window_label, std::vector<std::string> group);
  // `event` tells the window a state: every listener it gets later is handed the last one.
  void keep_state(std::string_view window_label, std::string_view event);
  // Sends an event from the native side to the listeners of the window's page.
  void emit_to(std::string_view window_label, std::string_view event, const Json& payload);
  // A command of the application's own, offered to the pages under the same grant as every
  // other; registered from the setup hook, before any page can call.
  void add_command(Command command);
  // Follows the desktop around the window (its screen) for the life of the application;
  // fails when there is no such window.
  Result<void> watch_desktop(std::string_view window_label, DesktopHandlers handlers);

  // Internal to the shell layer.
  EventBus& events();
  void emit(const std::vector<Delivery>& deliveries);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace velumetra::runtime
