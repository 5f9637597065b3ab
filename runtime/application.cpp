/*
 * Assembles the GTK and WebKit shell and runs it until something asks it to quit. A builder
 * gathers services and hooks, then hands them to an application whose constructor fills the
 * command registry before the command channel is built on it. Windows come next, then the setup
 * hook, then the main loop. Messages from a page enter through the web view's callback and go to
 * the channel; events travel back through emit(), which finds the target window by its label. The
 * status given to exit() is what run() finally answers.
 */
#include "runtime/application.hpp"

#include <glib-unix.h>

#include <csignal>

#include "runtime/automation.hpp"
#include "runtime/bridge_script.hpp"
#include "runtime/builtin_commands.hpp"
#include "runtime/desktop_identity.hpp"
#include "runtime/page_scheme.hpp"
#include "runtime/webview.hpp"

namespace velumetra::runtime {
namespace {

// Joins base and identifier with one separator: "/home/u/.local/share" and "org.example.app" give
// "/home/u/.local/share/org.example.app". The pointer GLib allocates stays owned here while the
// string copies it.
std::string data_folder(const char* base, const std::string& identifier) {
  GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

// Persistent web storage lives in a per-user folder named after the identifier.
GObjectPtr<WebKitWebContext> new_web_context(const Identity& identity) {
  const auto data = data_folder(g_get_user_data_dir(), identity.identifier);
  const auto cache = data_folder(g_get_user_cache_dir(), identity.identifier);
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                   "base-cache-directory", cache.c_str(), nullptr)));
  // The context takes its own reference to the manager, so the local one may go at return.
  return GObjectPtr<WebKitWebContext>(
      webkit_web_context_new_with_website_data_manager(manager.get()));
}

}  // namespace

// --- Builder --------------------------------------------------------------------------------

Builder& Builder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
  window_event_ = std::move(hook);
  return *this;
}

// Moves services_ and window_event_ out of the builder, so a builder serves one run.
Result<int> Builder::run(AppContext context, PermissionGrant grant) {
  // Unlike gtk_init(), the check variant returns when the display cannot be opened, which lets the
  // caller report the error.
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail("cannot open the display: is DISPLAY set to a running X server?");
  }
  // Reads the identity before the next statement moves context away.
  announce_desktop_identity(context.identity);
  Application app(std::move(context), std::move(grant), std::move(services_),
                  std::move(window_event_));
  if (auto created = app.create_windows(); !created) {
    return fail("Failed to setup app: " + created.error().message);
  }
  // Runs after the windows exist, so the hook can look them up by label. A failure returns from
  // here, and the application's destructor takes the windows down.
  if (setup_) {
    if (auto done = setup_(app); !done) return fail("Failed to setup app: " + done.error().message);
  }
  return app.run_loop();
}

// --- Application ----------------------------------------------------------------------------

Application::Application(AppContext context, PermissionGrant grant,
                         std::vector<std::unique_ptr<Service>> services,
                         WindowEventHook window_event)
    : context_(std::move(context)),
      grant_(std::move(grant)),
      services_(std::move(services)),
      window_event_(std::move(window_event)),
      bridge_token_(new_bridge_token()),
      page_files_(context_.page_files),
      web_context_(new_web_context(context_.identity)) {
  // The members above read context_, not the parameter, which has been moved from by then. The
  // scheme is registered before any web view exists, so the first page load can use it.
  register_page_scheme(web_context_.get(), page_files_);
  register_builtin_commands();
  for (auto& service : services_) service->register_commands(commands_);
  channel_ = std::make_unique<CommandChannel>(commands_, grant_, bridge_token_);
  if (automation_requested()) allow_automation(web_context_.get(), *this);
  install_signal_handlers();
  loop_ = g_main_loop_new(nullptr, FALSE);
}

// The signal sources hold a raw pointer to this object and go first. Windows go before the channel
// because their web views' callbacks reach into it.
Application::~Application() {
  for (auto source : signal_sources_) g_source_remove(source);
  trays_.clear();
  windows_.clear();
  channel_.reset();
  if (loop_) g_main_loop_unref(loop_);
}

void Application::register_builtin_commands() {
  register_event_commands(commands_, *this);
  register_app_info_commands(commands_, *this);
}

// Collects views, not copies, in the order the services were added; the script text has to outlive
// the returned list.
std::vector<std::string_view> Application::collect_page_scripts() const {
  std::vector<std::string_view> scripts;
  for (const auto& service : services_) {
    for (auto script : service->page_scripts()) scripts.push_back(script);
  }
  return scripts;
}

Result<void> Application::create_windows() {
  const auto scripts = collect_page_scripts();
  const bool automation = automation_requested();
  for (const auto& definition : context_.windows) {
    if (!definition.create_at_start) continue;
    // Only live windows made so far are compared: with two definitions labelled "main", the second
    // one ends the start with an error.
    if (window(definition.label)) return fail("two windows are labelled " + definition.label);
    WebViewOptions options{definition.label, definition.transparent, definition.zoom_shortcuts,
                           automation,       bridge_token_,          scripts};
    auto webview = std::make_unique<WebView>(
        web_context_.get(), options,
        [this](WebView& caller, JSCValue* message, WebKitScriptMessageReply* reply) {
          channel_->handle(caller, message, reply);
        },
        [this](WebView& view) { events_.forget_window(view.window_label()); });
    webview->load_page(definition.page);
    auto created = std::make_unique<Window>(
        definition, std::move(webview),
        [this](Window& target, WindowEvent& event) { on_window_event(target, event); });
    if (context_.default_window_icon) created->set_icon(*context_.default_window_icon);
    if (definition.visible) {
      gtk_widget_show_all(GTK_WIDGET(created->widget()));
    } else {
      // A hidden window is still realized, so its native resources exist before it is first shown.
      gtk_widget_realize(GTK_WIDGET(created->widget()));
    }
    windows_.push_back(std::move(created));
  }
  return success();
}

void Application::on_window_event(Window& window, WindowEvent& event) {
  if (window_event_) window_event_(window, event);
}

// Closed windows stay in the list but are passed over, so callers must expect null for a label
// that once worked.
Window* Application::window(std::string_view label) {
  for (auto& candidate : windows_) {
    if (candidate->label() == label && candidate->alive()) return candidate.get();
  }
  return nullptr;
}

void Application::keep_tray(std::unique_ptr<TrayIcon> tray) {
  trays_.push_back(std::move(tray));
}

void Application::emit(const std::vector<Delivery>& deliveries) {
  for (const auto& delivery : deliveries) {
    if (auto* target = window(delivery.window_label)) {
      target->webview().deliver(delivery.callback, delivery.data);
    }
  }
}

void Application::exit(int status) {
  exit_status_ = status;
  g_main_loop_quit(loop_);
}

int Application::run_loop() {
  g_main_loop_run(loop_);
  return exit_status_;
}

void Application::install_signal_handlers() {
  auto quit = [](gpointer self) -> gboolean {
    static_cast<Application*>(self)->exit(0);
    // Keeps the source installed, so the id stored for the destructor stays valid after a signal.
    return G_SOURCE_CONTINUE;
  };
  signal_sources_.push_back(g_unix_signal_add(SIGINT, quit, this));
  signal_sources_.push_back(g_unix_signal_add(SIGTERM, quit, this));
}

}  // namespace velumetra::runtime
