// What the core needs of a platform: the process's start, the claim on the display, the display,
// the UI thread and its loop, windows holding web views (each with its file dialogs), the
// desktop around them and the tray. The core drives it
// (start-up, windows, events, quit); a platform holds no application logic of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/app_context.hpp"
#include "runtime/core/desktop_watch.hpp"
#include "runtime/core/error.hpp"
#include "runtime/core/global_shortcut.hpp"
#include "runtime/core/instance_name.hpp"
#include "runtime/core/page_files.hpp"
#include "runtime/core/tray_icon.hpp"
#include "runtime/core/ui_thread.hpp"
#include "runtime/core/web_view.hpp"
#include "runtime/core/window.hpp"
#include "runtime/core/window_definition.hpp"

namespace velumetra::runtime {

// Something the platform keeps doing (following the desktop, catching a request to end) for
// as long as this object lives.
class Watch {
 public:
  virtual ~Watch() = default;
};

using WindowEventSink = std::function<void(Window&, WindowEvent&)>;

// A window as the core holds it: what the application's code may do with it, and the web view
// inside it. Its file dialogs still open when it goes are closed unanswered (at quit, their
// calls have been cancelled before).
class HostWindow : public Window {
 public:
  virtual WebView& webview() = 0;
  // Shows the window as it is created, or only makes its native window when it starts hidden.
  virtual void open(bool visible) = 0;
  // Follows the desktop around the window (its screen).
  virtual std::unique_ptr<Watch> watch_desktop(DesktopHandlers handlers) = 0;
};

// The web engine, serving our page files to the views of the windows it makes.
class WebEngine {
 public:
  virtual ~WebEngine() = default;
  // A new window holding a new view; with `share_process_with` (a view of this engine), the
  // page runs in that view's process instead of a new one.
  virtual std::unique_ptr<HostWindow> create_window(const WindowDefinition& definition,
                                                    const WebViewOptions& options, PageEvents page,
                                                    WindowEventSink sink,
                                                    const WebView* share_process_with) = 0;
};

// What one start holds on its display while it runs: the first start holds it, a later one finds
// it held by the first.
class InstanceClaim {
 public:
  // Gives the claim back at once.
  virtual ~InstanceClaim() = default;
  virtual bool held_elsewhere() const = 0;
  // Asks the holder to show itself; returns once the request has left.
  virtual void ask_holder_to_show() = 0;
  // In the holder: `handler` runs on the UI thread's loop each time another start asks.
  virtual void on_asked_to_show(std::function<void()> handler) = 0;
  // Asks the holder to run `request`, a name its program knows, instead of showing itself;
  // returns once the request has left.
  virtual void ask_holder(const std::string& request) = 0;
  // In the holder: `handler` runs on the UI thread's loop with each request another start
  // sends; one that came before the handler was set is handed to it then, in order.
  virtual void on_request(std::function<void(const std::string&)> handler) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // First of all, while the process has no other thread: sets what the platform's libraries
  // read from the process's environment. Answers the names of the variables now holding its
  // values, which a program started on the user's behalf must not inherit.
  virtual std::vector<std::string> prepare_process() = 0;
  // Chooses the display open_display() will connect to and answers its name, as the
  // environment gives it; opens nothing.
  virtual DisplayName choose_display() = 0;
  // Before the display opens: takes `name` for this process, or finds the process that holds
  // it. Fails when that cannot be told (a holder that does not answer, among others).
  virtual Result<std::unique_ptr<InstanceClaim>> claim_instance(const std::string& name) = 0;
  // For a start that will not run: asks the holder of `name`, if there is one, to show
  // itself; answers whether one was asked. Opens no display.
  virtual bool ask_instance_to_show(const std::string& name) = 0;
  // For a start that will not run: hands `request` to the holder of `name`, if there is one;
  // answers whether there was one. Opens no display.
  virtual bool ask_instance(const std::string& name, const std::string& request) = 0;
  // Connects to the chosen display and tells the desktop who we are; the error's message is
  // the reason, worded for the user.
  virtual Result<void> open_display(const Identity& identity) = 0;
  // The thread that calls it is the UI thread.
  virtual std::unique_ptr<UiThread> new_ui_thread() = 0;
  // `page_files`, `identity` and the answers of `automation_view` (the view a test driver gets,
  // when the environment asks for automation) must outlive the engine.
  virtual std::unique_ptr<WebEngine> start_web_engine(
      const Identity& identity, const PageFileTable& page_files,
      std::function<const WebView*()> automation_view) = 0;
  // Fails when the tray cannot be reached at all.
  virtual Result<std::unique_ptr<TrayIcon>> create_tray(TrayDescription description) = 0;
  // Follows whether the user's session is locked or its screensaver runs, as whichever of the
  // desktop's services that tell it say; `changed` runs on the UI thread with each change of
  // the whole (locked while any of them says so). Where none answers, nothing is ever said.
  virtual std::unique_ptr<Watch> watch_screen_lock(std::function<void(bool)> changed) = 0;
  // Where the desktop offers global shortcuts, asks it for `shortcut`, whose key the user
  // chooses there; `activated` runs on the UI thread each time it is pressed. Elsewhere nothing
  // is asked and nothing fails.
  virtual std::unique_ptr<Watch> bind_global_shortcut(GlobalShortcut shortcut,
                                                      std::function<void()> activated) = 0;
  // `handler` runs on the UI thread when something outside asks the process to end.
  virtual std::unique_ptr<Watch> on_end_request(std::function<void()> handler) = 0;
  // Runs the UI thread's loop until quit_loop() is called from within it.
  virtual void run_loop() = 0;
  virtual void quit_loop() = 0;
};

}  // namespace velumetra::runtime
