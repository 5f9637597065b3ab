// The shell's application: built from the generated context, it starts the process, makes
// the windows, routes events to the pages and calls to the commands, and quits; it owns the
// registries (windows by label, tray icons, services, listeners). The platform it drives
// does the rest.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/app_context.hpp"
#include "runtime/core/call_engine.hpp"
#include "runtime/core/command.hpp"
#include "runtime/core/desktop_watch.hpp"
#include "runtime/core/event_bus.hpp"
#include "runtime/core/page_files.hpp"
#include "runtime/core/page_keeper.hpp"
#include "runtime/core/permission_grant.hpp"
#include "runtime/core/platform.hpp"
#include "runtime/core/service.hpp"
#include "runtime/core/tray_icon.hpp"
#include "runtime/core/window.hpp"

namespace velumetra::runtime {

class Application;

using SetupHook = std::function<Result<void>(Application&)>;
using WindowEventHook = std::function<void(Window&, WindowEvent&)>;
using AnotherStartHook = std::function<void(Application&)>;
using RequestHook = std::function<void(Application&, const std::string& request)>;

class Builder {
 public:
  Builder& service(std::unique_ptr<Service> service);
  // Run once the windows exist, in the order given; the first failure ends the start.
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventHook hook);
  // One program runs per user and display: a later start on the same display has the
  // running one call `hook` (on its run loop) and ends with status 0.
  Builder& on_another_start(AnotherStartHook hook);
  // A start that carries `request` hands it to the program that already runs on its display,
  // which runs its request hook with it instead of showing itself; when none runs, this start
  // runs the program, and what it does with its own request is its setup's to decide.
  Builder& hand_over(std::string request);
  // In the running program: each later start's request, on its run loop.
  Builder& on_request(RequestHook hook);

  // Runs on `platform` until an exit is requested; answers the exit status (0 at once when the
  // program already runs on this display). Fails when a service refuses its configuration, the
  // display cannot be claimed or opened, a window cannot be created or the setup hook fails;
  // the error's message is then the whole line for standard error. Leaves the process at once,
  // with the status, when a call is still running at quit.
  Result<int> run(Platform& platform, AppContext context, PermissionGrant grant);

 private:
  std::vector<std::unique_ptr<Service>> services_;
  std::vector<SetupHook> setups_;
  WindowEventHook window_event_;
  AnotherStartHook another_start_;
  std::optional<std::string> hand_over_;
  RequestHook request_;
};

// Each service gets its configuration, in order; the first refusal ends it.
Result<void> configure_services(const std::vector<std::unique_ptr<Service>>& services,
                                const ServiceConfig& config);

class Application {
 public:
  Application(Platform& platform, AppContext context, PermissionGrant grant,
              std::vector<std::unique_ptr<Service>> services, WindowEventHook window_event);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const AppContext& context() const;
  // Looked up by label each time: a handler holds no window of its own.
  Window* window(std::string_view label);
  // Makes a tray icon, alive for the life of the application.
  Result<void> add_tray(TrayDescription description);
  // The tray icon of that id, or null.
  TrayIcon* tray(std::string_view id);
  // Ends the run loop; run() then answers `status`.
  void exit(int status);
  // The last event of `group` addressed to the window is given again to its page when the
  // page is replaced (a crash of its process, a reload), once the new page listens to it.
  void retain_events(std::string_view window_label, std::vector<std::string> group);
  // The same for an event sent in parts of one object: the page is given the whole.
  void retain_in_parts(std::string_view window_label, std::string_view event);
  // `event` tells the window a state: every listener it gets later is handed the last one.
  void keep_state(std::string_view window_label, std::string_view event);
  // `event` carries orders to the window: one its page does not hear (still loading, being
  // replaced) waits for it to listen, and none is given twice.
  void hold_orders(std::string_view window_label, std::string_view event);
  // Sends an event from the native side to the listeners of the window's page.
  void emit_to(std::string_view window_label, std::string_view event, const Json& payload);
  // A command of the application's own, offered to the pages under the same grant as every
  // other; registered from the setup hook, before any page can call.
  void add_command(Command command);
  // The operations a page can find a command for: the shell's own, every service's and those
  // added so far, by name.
  std::vector<std::string> offered_operations() const;
  // A window made after start-up (its definition's `create_at_start` aside), loading its page as
  // the ones made at start do; fails when a window already has its label.
  Result<void> open_window(const WindowDefinition& definition);
  // Destroys the window and its view: its page's listeners, retained events, pending answers and
  // resources go with it. A label no window has is no error.
  void close_window(std::string_view label);
  // For the life of the application: whether the session is locked (see
  // Platform::watch_screen_lock), and the desktop's global shortcut, where it offers one.
  void watch_screen_lock(std::function<void(bool)> changed);
  void add_global_shortcut(GlobalShortcut shortcut, std::function<void()> activated);
  // Follows the desktop around the window (its screen) for the life of the application;
  // fails when there is no such window.
  Result<void> watch_desktop(std::string_view window_label, DesktopHandlers handlers);

  // Internal to the shell layer.
  EventBus& events();
  void emit(const std::vector<Delivery>& deliveries);

 private:
  friend class Builder;
  struct PageWindow {
    ViewId view;
    std::unique_ptr<HostWindow> window;
    PageKeeper page;
  };

  // The windows the configuration creates at start, in its order, each loading its page.
  Result<void> create_windows();
  // Runs the loop until exit(); answers the status.
  int run_loop();
  // Cancels every running call and waits a little for them: false when one is still running.
  bool stop_calls();

  void register_commands();
  std::vector<std::string_view> collect_page_scripts() const;
  void create_window(const WindowDefinition& definition);
  PageEvents page_events(PageWindow& record);
  PageWindow* find(std::string_view label);
  const WebView* first_view();

  Platform& platform_;
  AppContext context_;
  PermissionGrant grant_;
  std::vector<std::unique_ptr<Service>> services_;
  WindowEventHook window_event_;
  CommandRegistry commands_;
  EventBus events_;
  std::string bridge_token_;
  PageFileTable page_files_;
  std::unique_ptr<WebEngine> web_engine_;
  std::unique_ptr<UiThread> ui_;
  std::unique_ptr<CallEngine> calls_;
  std::vector<std::unique_ptr<PageWindow>> windows_;
  std::vector<std::unique_ptr<TrayIcon>> trays_;
  std::vector<std::unique_ptr<Watch>> desktop_watches_;
  std::unique_ptr<Watch> end_requests_;
  int exit_status_ = 0;
  ViewId next_view_ = 1;
};

}  // namespace velumetra::runtime
