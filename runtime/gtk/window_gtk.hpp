// The GTK form of a window: a toplevel GtkWindow holding the WebKit view.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/core/error.hpp"
#include "runtime/core/icon.hpp"
#include "runtime/core/platform.hpp"
#include "runtime/core/window_definition.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/gtk/work_area_fit_gtk.hpp"

namespace velumetra::runtime {

class WebViewWebKit;

class WindowGtk final : public HostWindow {
 public:
  WindowGtk(const WindowDefinition& definition, std::unique_ptr<WebViewWebKit> webview,
            WindowEventSink sink);
  ~WindowGtk() override;
  WindowGtk(const WindowGtk&) = delete;
  WindowGtk& operator=(const WindowGtk&) = delete;

  const std::string& label() const override { return label_; }
  bool alive() const override { return !destroyed_; }
  WebView& webview() override;
  void open(bool visible) override;
  std::unique_ptr<Watch> watch_desktop(DesktopHandlers handlers) override;
  void set_icon(const RgbaImage& icon) override;

  Result<void> move(Point physical) override;
  Result<void> resize(Size physical) override;
  Result<void> set_ignore_cursor_events(bool ignore) override;
  Result<void> set_always_on_top(bool on_top) override;
  Result<void> show() override;
  Result<void> hide() override;
  Result<bool> is_visible() const override;
  Result<void> unminimize() override;
  Result<void> set_focus() override;
  Result<std::vector<Monitor>> monitors() const override;
  Result<void> cover_monitor(std::size_t index) override;
  bool spans_monitors() const override { return !layer_surface_; }
  bool lets_clicks_through() const override { return layer_surface_ || !xwayland_; }

  // For what the platform puts above the window (a file dialog).
  GtkWindow* widget() const { return window_.get(); }

 private:
  void apply_definition(const WindowDefinition& definition);
  void make_transparent();
  void connect_signals();
  void apply_input_passthrough();
  int scale_factor() const;

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_realize(GtkWidget* widget, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  std::string label_;
  std::unique_ptr<WebViewWebKit> webview_;
  WindowEventSink sink_;
  GObjectPtr<GtkWindow> window_;  // released before the view it holds, which it refers to
  std::unique_ptr<WorkAreaFit> work_area_fit_;  // holds on to the window's signals
  static constexpr int kResizeRetries = 5;
  GdkWMFunction functions_ = GDK_FUNC_ALL;
  std::optional<Size> pending_size_;
  int resize_retries_ = 0;
  bool ignore_cursor_events_ = false;
  bool iconified_ = false;
  bool destroyed_ = false;
  bool layer_surface_ = false;  // sized and placed by the compositor, on the output it is given
  bool unmanaged_ = false;      // override-redirect: placed and stacked by us alone
  bool xwayland_ = false;       // the X server is XWayland
};

}  // namespace velumetra::runtime
