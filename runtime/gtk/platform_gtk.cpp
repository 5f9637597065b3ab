// The GTK platform: the process's environment for the engine, the display, GLib's main loop
// and signals, and the backends it puts together (WebKit views in GTK windows, the tray).
#include "runtime/gtk/platform_gtk.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <csignal>
#include <string>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/ui_thread_glib.hpp"
#include "runtime/gtk/desktop_identity.hpp"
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

class PlatformGtk final : public Platform {
 public:
  std::vector<std::string> prepare_process() override {
    // Before the engine's settings, one of which names the same threshold.
    give_freed_memory_back();
    set_engine_environment();
    const auto names = engine_settings_in_effect();
    return {names.begin(), names.end()};
  }

  Result<void> open_display(const Identity& identity) override {
    const bool wayland = layer_shell_session();
    if (wayland) {
      gdk_set_allowed_backends("wayland");
    } else {
      use_x11_backend();
    }
    if (!gtk_init_check(nullptr, nullptr)) {
      return fail(wayland ? std::string("cannot open the Wayland display")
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
    return std::make_unique<WebEngineWebKit>(identity, page_files, std::move(automation_view));
  }

  Result<std::unique_ptr<TrayIcon>> create_tray(TrayDescription description) override {
    return create_tray_icon(std::move(description));
  }

  std::unique_ptr<Watch> on_end_request(std::function<void()> handler) override {
    return std::make_unique<EndRequestWatch>(std::move(handler));
  }

  void run_loop() override { g_main_loop_run(loop_.get()); }
  void quit_loop() override { g_main_loop_quit(loop_.get()); }

 private:
  GMainLoopPtr loop_;
};

}  // namespace

std::unique_ptr<Platform> make_gtk_platform() {
  return std::make_unique<PlatformGtk>();
}

}  // namespace velumetra::runtime
