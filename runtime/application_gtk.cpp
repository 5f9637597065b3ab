// The GTK and WebKit half of the application: display, web context, windows,
// main loop and signals, with the call engine plugged into the web views.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "runtime/application.hpp"
#include "runtime/automation_webkit.hpp"
#include "runtime/bridge_script.hpp"
#include "runtime/builtin_commands.hpp"
#include "runtime/call_engine.hpp"
#include "runtime/desktop_identity.hpp"
#include "runtime/desktop_watch_gtk.hpp"
#include "runtime/engine_environment.hpp"
#include "runtime/file_dialog_gtk.hpp"
#include "runtime/gobject_ptr.hpp"
#include "runtime/instance_claim_gio.hpp"
#include "runtime/overlay_layer_shell.hpp"
#include "runtime/page_files.hpp"
#include "runtime/page_scheme_webkit.hpp"
#include "runtime/ui_thread_glib.hpp"
#include "runtime/webview_webkit.hpp"
#include "runtime/window_gtk.hpp"
#include "runtime/x11_compat.hpp"

namespace velumetra::runtime {
namespace {

// Quit must not wait long on a call that is slow to notice its cancellation.
constexpr std::chrono::milliseconds kQuitGrace{700};

// Joins the two with one separator; the result is a copy, so it outlives the GLib string freed on
// return.
std::string data_folder(const char* base, const std::string& identifier) {
  GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

// The trim threshold as the engine's processes get it (see engine_environment.cpp), for this
// process too, before GTK allocates much; a value the user set wins.
void give_freed_memory_back() {
  // glibc reads this variable itself at start, and a mallopt call would override what it took from
  // there. A variable that is set but empty counts as set too.
  if (g_getenv("MALLOC_TRIM_THRESHOLD_") == nullptr) {
    mallopt(M_TRIM_THRESHOLD, kMallocTrimThreshold);
  }
}

// Persistent web storage lives in a per-user folder named after the identifier.
GObjectPtr<WebKitWebContext> new_web_context(const Identity& identity) {
  // Comes before any WebKit object is made, since a process the engine starts inherits the
  // environment as it stands at that moment.
  set_engine_environment();
  const auto data = data_folder(g_get_user_data_dir(), identity.identifier);
  const auto cache = data_folder(g_get_user_cache_dir(), identity.identifier);
  // Both base directories are construct-only properties, so they have to be given here and cannot
  // be changed on the manager later.
  GObjectPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                   "base-cache-directory", cache.c_str(), nullptr)));
  GObjectPtr<WebKitWebContext> web_context(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // Our two pages are loaded once and never navigate: the browser's caches of decoded
  // resources and of pages left behind keep nothing we show again (the tree 0.9 MiB smaller).
  webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return web_context;
}

}  // namespace

// State of one running application. Members are initialised in the order they are declared and
// destroyed in reverse: page_files and web_context read the context member, and the engine is
// built on commands, grant, bridge_token and ui, so these must stay declared above it.
struct Application::Impl {
  Impl(Application& owner, AppContext context_, PermissionGrant grant_,
       std::vector<std::unique_ptr<Service>> services_, WindowEventHook window_event_);
  ~Impl();

  Result<void> create_windows();
  int run_loop();
  // Allows the calls up to 700 ms to end; false means some are still running, and their state must
  // then not be destroyed.
  bool stop_calls() { return engine->shutdown(kQuitGrace); }
  void exit(int status);
  WindowGtk* window(std::string_view label);

 private:
  void register_commands();
  std::vector<std::string_view> collect_page_scripts() const;
  std::unique_ptr<WebView> new_webview(const WindowDefinition& definition);
  void install_signal_handlers();
  WebKitWebView* first_view();
  void show_file_dialog(ViewId view, const FileDialogRequest& request,
                        std::function<void(Result<FileChoice>)> done);

 public:
  Application& app;
  AppContext context;
  PermissionGrant grant;
  std::vector<std::unique_ptr<Service>> services;
  WindowEventHook window_event;
  CommandRegistry commands;
  EventBus events;
  std::string bridge_token;
  PageFileTable page_files;
  GObjectPtr<WebKitWebContext> web_context;
  GlibUiThread ui;
  FileDialogsGtk file_dialogs;
  std::unique_ptr<CallEngine> engine;
  // Empty unless automation was requested.
  std::function<WebKitWebView*()> automation_view;
  std::vector<std::unique_ptr<WindowGtk>> windows;
  std::vector<std::unique_ptr<TrayIcon>> trays;
  std::vector<std::unique_ptr<DesktopWatchGtk>> desktop_watches;
  GMainLoop* loop = nullptr;
  int exit_status = 0;
  // Counts up and never goes back, so an id is not used twice in a run: the first web view gets 1,
  // the second 2.
  ViewId next_view = 1;
  std::vector<guint> signal_sources;
};

// The initialisers read the context member, not context_, which has been moved from by then. The
// body registers the page scheme and the commands before any web view exists; windows come later,
// from create_windows().
Application::Impl::Impl(Application& owner, AppContext context_, PermissionGrant grant_,
                        std::vector<std::unique_ptr<Service>> services_,
                        WindowEventHook window_event_)
    : app(owner),
      context(std::move(context_)),
      grant(std::move(grant_)),
      services(std::move(services_)),
      window_event(std::move(window_event_)),
      bridge_token(new_bridge_token()),
      page_files(context.page_files),
      web_context(new_web_context(context.identity)) {
  register_page_scheme(web_context.get(), page_files);
  register_commands();
  engine = std::make_unique<CallEngine>(commands, grant, bridge_token, ui,
                                        [this](ViewId view, const FileDialogRequest& request,
                                               std::function<void(Result<FileChoice>)> done) {
                                          show_file_dialog(view, request, std::move(done));
                                        });
  if (automation_requested()) {
    // Looks the view up at each call, because no window has been created yet when this is set.
    automation_view = [this] { return first_view(); };
    allow_automation(web_context.get(), context.identity, automation_view);
  }
  install_signal_handlers();
  loop = g_main_loop_new(nullptr, FALSE);
}

// Takes things down from the outside in. The signal sources go first, as they hold a bare pointer
// to this object. Dialogs close while the windows they may belong to still exist. The engine
// forgets each view before the windows destroy it, because its delivery closure holds a bare
// WebView pointer. Services and commands are destroyed after this body, so they outlast the
// engine.
Application::Impl::~Impl() {
  for (auto source : signal_sources) g_source_remove(source);
  desktop_watches.clear();
  trays.clear();
  file_dialogs.close_all();
  for (auto& window : windows) engine->close_view(window->webview().id());
  windows.clear();
  engine.reset();
  if (loop) g_main_loop_unref(loop);
}

// Built-in commands come first, then those of the services in the order they were added to the
// builder. Application::add_command() later adds to this same registry.
void Application::Impl::register_commands() {
  register_event_commands(commands, app);
  register_app_info_commands(commands, context.identity);
  register_resource_commands(commands);
  for (auto& service : services) service->register_commands(commands);
}

// Gathers views of the text, not copies, in service order; the services own the text and must keep
// it unchanged while a web view is being built from it.
std::vector<std::string_view> Application::Impl::collect_page_scripts() const {
  std::vector<std::string_view> scripts;
  for (const auto& service : services) {
    for (auto script : service->page_scripts()) scripts.push_back(script);
  }
  return scripts;
}

// Builds a web view and connects it both ways: messages from the page go to the engine, and the
// engine's answers come back through deliver(). The caller must put the result in a window that
// the destructor will close in the engine.
std::unique_ptr<WebView> Application::Impl::new_webview(const WindowDefinition& definition) {
  // Filled by position, so the order here must follow the fields of WebViewOptions.
  WebViewOptions options{next_view++,
                         definition.label,
                         definition.transparent,
                         definition.zoom_shortcuts,
                         definition.accelerated_compositing,
                         automation_requested(),
                         bridge_token,
                         collect_page_scripts()};
  // Our pages share one origin and trust each other, so one web process serves every window:
  // each further process costs its own memory and its own start-up before a first paint.
  auto webview = std::make_unique<WebView>(
      web_context.get(), first_view(), options,
      [this](WebView& caller, std::string_view message, std::unique_ptr<CallReply> reply) {
        // The id, the label and whether the view shows our own page are asked of the view at each
        // message, not read from the message.
        engine->handle({caller.id(), caller.window_label(), caller.shows_own_page()}, message,
                       std::move(reply));
      },
      [this](WebView& view) {
        // Listeners are kept by window label and calls by view id, so a replaced page has to be
        // cleared in both places.
        events.forget_window(view.window_label());
        engine->page_changed(view.id());
      });
  // The bare pointer stays good when the unique_ptr moves into its window, since the WebView
  // itself does not move. It must not be used after close_view().
  engine->open_view(webview->id(),
                    [view = webview.get()](std::uint32_t callback, const Json& data) {
                      view->deliver(callback, data);
                    });
  return webview;
}

// Creates the windows in the order of the context and stops at the first failure; windows made
// until then stay in the list and go with the Impl.
Result<void> Application::Impl::create_windows() {
  for (const auto& definition : context.windows) {
    if (!definition.create_at_start) continue;
    // Only windows already created are compared: of two definitions labelled "main", the first is
    // created and the second fails here, unless one of them is not created at start.
    if (window(definition.label)) return fail("two windows are labelled " + definition.label);
    auto webview = new_webview(definition);
    webview->load_page(definition.page);
    auto created = std::make_unique<WindowGtk>(definition, std::move(webview),
                                               [this](WindowGtk& target, WindowEvent& event) {
                                                 // The hook is optional, and calling an empty
                                                 // std::function would throw.
                                                 if (window_event) window_event(target, event);
                                               });
    if (context.default_window_icon) created->set_icon(*context.default_window_icon);
    if (definition.visible) {
      gtk_widget_show_all(GTK_WIDGET(created->widget()));
    } else {
      // Realizing gives a hidden window its native window without putting it on screen.
      gtk_widget_realize(GTK_WIDGET(created->widget()));
    }
    // Only from here on do window() and first_view() find it, so an event raised during its
    // construction cannot look it up by label.
    windows.push_back(std::move(created));
  }
  return success();
}

// A window that is no longer alive stays in the list but is passed over, so callers must be ready
// for null even for a label that worked before.
WindowGtk* Application::Impl::window(std::string_view label) {
  for (auto& candidate : windows) {
    if (candidate->label() == label && candidate->alive()) return candidate.get();
  }
  return nullptr;
}

// Goes by the order of the definitions, not of creation. Null while the first web view is being
// made, which then starts without a related view; the second one is given the first.
WebKitWebView* Application::Impl::first_view() {
  for (const auto& definition : context.windows) {
    if (auto* found = window(definition.label)) return found->webview().view();
  }
  return nullptr;
}

// The dialog belongs to the window of the page that asked, and stays above it.
void Application::Impl::show_file_dialog(ViewId view, const FileDialogRequest& request,
                                         std::function<void(Result<FileChoice>)> done) {
  // Stays null when the asking window is gone; the dialog is then shown without a parent. View ids
  // are unique, so at most one window matches.
  GtkWindow* parent = nullptr;
  for (auto& candidate : windows) {
    if (candidate->alive() && candidate->webview().id() == view) parent = candidate->widget();
  }
  file_dialogs.show(parent, request, std::move(done));
}

void Application::Impl::exit(int status) {
  // Stored before the loop is told to quit, because run_loop() reads it once the loop returns.
  // With two calls before that, the later status wins.
  exit_status = status;
  g_main_loop_quit(loop);
}

int Application::Impl::run_loop() {
  g_main_loop_run(loop);
  return exit_status;
}

// GLib runs these callbacks from the main loop rather than inside the signal handler, so they may
// call exit() like any other code. Both signals end the run with status 0.
void Application::Impl::install_signal_handlers() {
  auto quit = [](gpointer self) -> gboolean {
    static_cast<Impl*>(self)->exit(0);
    // Keeps the source installed, so that the id removed in the destructor still exists.
    return G_SOURCE_CONTINUE;
  };
  signal_sources.push_back(g_unix_signal_add(SIGINT, quit, this));
  signal_sources.push_back(g_unix_signal_add(SIGTERM, quit, this));
}

// --- Application ----------------------------------------------------------------------------

Application::Application(AppContext context, PermissionGrant grant,
                         std::vector<std::unique_ptr<Service>> services,
                         WindowEventHook window_event)
    : impl_(std::make_unique<Impl>(*this, std::move(context), std::move(grant), std::move(services),
                                   std::move(window_event))) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs to destroy it.
Application::~Application() = default;

const AppContext& Application::context() const {
  return impl_->context;
}

Window* Application::window(std::string_view label) {
  return impl_->window(label);
}

void Application::keep_tray(std::unique_ptr<TrayIcon> tray) {
  impl_->trays.push_back(std::move(tray));
}

void Application::exit(int status) {
  impl_->exit(status);
}

void Application::retain_events(std::string_view window_label, std::vector<std::string> group) {
  events().retain(window_label, std::move(group));
}

void Application::keep_state(std::string_view window_label, std::string_view event) {
  events().keep_state(window_label, event);
}

void Application::emit_to(std::string_view window_label, std::string_view event,
                          const Json& payload) {
  // The bus decides which listeners get the event; emit() then carries the deliveries to the web
  // views.
  emit(events().emit_to(window_label, event, payload));
}

void Application::add_command(Command command) {
  impl_->commands.add(std::move(command));
}

Result<void> Application::watch_desktop(std::string_view window_label, DesktopHandlers handlers) {
  // Needs a living window, so call it after create_windows(), for instance from the setup hook.
  // The screen is read once, here.
  auto* target = impl_->window(window_label);
  if (!target) return fail("no window labelled " + std::string(window_label));
  auto* screen = gtk_widget_get_screen(GTK_WIDGET(target->widget()));
  impl_->desktop_watches.push_back(std::make_unique<DesktopWatchGtk>(screen, std::move(handlers)));
  return success();
}

EventBus& Application::events() {
  return impl_->events;
}

void Application::emit(const std::vector<Delivery>& deliveries) {
  for (const auto& delivery : deliveries) {
    // A window may have closed since the delivery was made; its deliveries are dropped without an
    // error.
    if (auto* target = impl_->window(delivery.window_label)) {
      target->webview().deliver(delivery.callback, delivery.data);
    }
  }
}

// --- Builder --------------------------------------------------------------------------------

Result<int> Builder::run(AppContext context, PermissionGrant grant) {
  give_freed_memory_back();
  if (auto configured = configure_services(services_, context); !configured) {
    return fail("error while running the application: " + configured.error().message);
  }
  // Decided once, because the backend and the instance name must speak of the same display.
  const bool wayland = layer_shell_session();
  if (wayland) {
    // GDK heeds this only before the display is opened, hence ahead of gtk_init_check().
    gdk_set_allowed_backends("wayland");
  } else {
    use_x11_backend();
  }
  // Taken before GTK starts, so a second start on the same display ends without opening it. The
  // name includes the display, so another display has its own running program.
  auto claim =
      InstanceClaim::take(instance_name(context.identity.identifier, display_to_open(wayland)));
  if (!claim) return fail("error while running the application: " + claim.error().message);
  if (claim.value()->held_elsewhere()) {
    claim.value()->ask_holder_to_show();
    return 0;
  }
  // Unlike gtk_init(), this answers false instead of ending the process, which lets the caller
  // print the message.
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail(
        "error while running the application: " +
        (wayland ? std::string("cannot open the Wayland display") : no_x11_display_message()));
  }
  announce_desktop_identity(context.identity);
  // Moves the context and services out, so a builder runs once; its hooks for setup and another
  // start stay in the builder.
  Application app(std::move(context), std::move(grant), std::move(services_),
                  std::move(window_event_));
  if (auto created = app.impl().create_windows(); !created) {
    return fail("Failed to setup app: " + created.error().message);
  }
  // Runs after the windows exist, so the hook can find them by label, and before the loop, so no
  // page call has been handled yet.
  if (setup_) {
    if (auto done = setup_(app); !done) return fail("Failed to setup app: " + done.error().message);
  }
  if (another_start_) claim.value()->on_asked_to_show([&app, this] { another_start_(app); });
  const int status = app.impl().run_loop();
  // The claim was declared before the application and would outlive it, while its handler refers
  // to the application; it goes first for that reason.
  claim.value().reset();
  if (!app.impl().stop_calls()) {
    // A call still running would use what unwinding destroys: leave as we are.
    std::fflush(stdout);
    // _exit() runs no destructors and does not flush stdio, so buffered output would be lost
    // without these calls.
    std::fflush(stderr);
    _exit(status);
  }
  return status;
}

}  // namespace velumetra::runtime
