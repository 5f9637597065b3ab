// The GTK platform, where its backends are put together: the process's environment for the
// engine, the claim on the display through GIO, the display, GLib's main loop and signals, each
// WebKit view paired with its GTK window (the one place the two meet), the tray, the session's
// lock and shortcuts.
#include "runtime/gtk/platform_gtk.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <csignal>
#include <string>

#include "runtime/core/localized.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/instance_claim_gio.hpp"
#include "runtime/glib/ui_thread_glib.hpp"
#include "runtime/gtk/desktop_identity.hpp"
#include "runtime/gtk/window_gtk.hpp"
#include "runtime/session/global_shortcuts_portal.hpp"
#include "runtime/session/screen_lock_watch.hpp"
#include "runtime/tray/tray_icon.hpp"
#include "runtime/wayland/overlay_layer_shell.hpp"
#include "runtime/webkit/engine_environment.hpp"
#include "runtime/webkit/web_engine_webkit.hpp"
#include "runtime/x11/x11_compat.hpp"

namespace velumetra::runtime {
namespace {

// The trim threshold as the engine's processes get it (see engine_environment.cpp), for this
// process too, before GTK allocates much; a value the user set wins.
void give_freed_memory_back() {
  if (g_getenv("MALLOC_TRIM_THRESHOLD_") == nullptr) {
    mallopt(M_TRIM_THRESHOLD, kMallocTrimThreshold);
  }
}

// SIGINT and SIGTERM, as GLib hands them to the main loop.
class EndRequestWatch final : public Watch {
 public:
  explicit EndRequestWatch(std::function<void()> handler) : handler_(std::move(handler)) {
    sources_[0] = g_unix_signal_add(SIGINT, on_signal, this);
    sources_[1] = g_unix_signal_add(SIGTERM, on_signal, this);
  }
  ~EndRequestWatch() override {
    for (auto source : sources_) g_source_remove(source);
  }
  EndRequestWatch(const EndRequestWatch&) = delete;
  EndRequestWatch& operator=(const EndRequestWatch&) = delete;

 private:
  static gboolean on_signal(gpointer self) {
    static_cast<EndRequestWatch*>(self)->handler_();
    return G_SOURCE_CONTINUE;
  }

  std::function<void()> handler_;
  guint sources_[2] = {};
};

// The engine as the core sees it: each window a GTK window holding a WebKit view.
class PageWindowsGtk final : public WebEngine {
 public:
  PageWindowsGtk(const Identity& identity, const PageFileTable& page_files,
                 std::function<const WebView*()> automation_view)
      : views_(identity, page_files, std::move(automation_view)) {}

  std::unique_ptr<HostWindow> create_window(const WindowDefinition& definition,
                                            const WebViewOptions& options, PageEvents page,
                                            WindowEventSink sink,
                                            const WebView* share_process_with) override {
    auto view = views_.create_view(options, std::move(page), share_process_with);
    if (definition.background) view->paint_background(*definition.background);
    auto* content = view->widget();
    return std::make_unique<WindowGtk>(definition, std::move(view), content, std::move(sink));
  }

 private:
  WebEngineWebKit views_;
};

class PlatformGtk final : public Platform {
 public:
  std::vector<std::string> prepare_process() override {
    // Before the engine's settings, one of which names the same threshold.
    give_freed_memory_back();
    set_engine_environment();
    const auto names = engine_settings_in_effect();
    return {names.begin(), names.end()};
  }

  DisplayName choose_display() override {
    wayland_ = layer_shell_session();
    if (wayland_) {
      gdk_set_allowed_backends("wayland");
    } else {
      use_x11_backend();
    }
    const char* name = g_getenv(wayland_ ? "WAYLAND_DISPLAY" : "DISPLAY");
    return {wayland_ ? DisplayKind::wayland : DisplayKind::x11, name ? name : ""};
  }

  Result<std::unique_ptr<InstanceClaim>> claim_instance(const std::string& name) override {
    return InstanceClaimGio::take(name);
  }

  bool ask_instance_to_show(const std::string& name) override {
    return ask_holder_of_name_to_show(name);
  }

  bool ask_instance(const std::string& name, const std::string& request) override {
    return hand_request_to_holder_of_name(name, request);
  }

  Result<void> open_display(const Identity& identity) override {
    if (!gtk_init_check(nullptr, nullptr)) {
      return fail(wayland_ ? std::string(localized("cannot open the Wayland display"))
                           : no_x11_display_message());
    }
    announce_desktop_identity(identity);
    loop_.reset(g_main_loop_new(nullptr, FALSE));
    return success();
  }

  std::unique_ptr<UiThread> new_ui_thread() override { return std::make_unique<GlibUiThread>(); }

  std::unique_ptr<WebEngine> start_web_engine(
      const Identity& identity, const PageFileTable& page_files,
      std::function<const WebView*()> automation_view) override {
    return std::make_unique<PageWindowsGtk>(identity, page_files, std::move(automation_view));
  }

  Result<std::unique_ptr<TrayIcon>> create_tray(TrayDescription description) override {
    return create_tray_icon(std::move(description));
  }

  std::unique_ptr<Watch> watch_screen_lock(std::function<void(bool)> changed) override {
    return std::make_unique<ScreenLockWatch>(std::move(changed));
  }

  std::unique_ptr<Watch> bind_global_shortcut(GlobalShortcut shortcut,
                                              std::function<void()> activated) override {
    return std::make_unique<GlobalShortcutsPortal>(std::move(shortcut), std::move(activated));
  }

  std::unique_ptr<Watch> on_end_request(std::function<void()> handler) override {
    return std::make_unique<EndRequestWatch>(std::move(handler));
  }

  void run_loop() override { g_main_loop_run(loop_.get()); }
  void quit_loop() override { g_main_loop_quit(loop_.get()); }

 private:
  bool wayland_ = false;  // as choose_display() found the session
  GMainLoopPtr loop_;
};

}  // namespace

std::unique_ptr<Platform> make_gtk_platform() {
  return std::make_unique<PlatformGtk>();
}

}  // namespace velumetra::runtime
