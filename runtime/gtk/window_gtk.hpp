// The GTK form of a window: a toplevel GtkWindow holding a web view's widget, and the file
// dialogs shown over it. Which engine made the view is the platform's affair, not the window's.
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
#include "runtime/gtk/file_dialog_gtk.hpp"
#include "runtime/gtk/work_area_fit_gtk.hpp"

namespace velumetra::runtime {

class WindowGtk final : public HostWindow {
 public:
  // `content` is the widget of `webview`, which the window holds as its only child.
  WindowGtk(const WindowDefinition& definition, std::unique_ptr<WebView> webview,
            GtkWidget* content, WindowEventSink sink);
  ~WindowGtk() override;
  WindowGtk(const WindowGtk&) = delete;
  WindowGtk& operator=(const WindowGtk&) = delete;

  const std::string& label() const override { return label_; }
  bool alive() const override { return !destroyed_; }
  WebView& webview() override;
  void open(bool visible) override;
  std::unique_ptr<Watch> watch_desktop(DesktopHandlers handlers) override;
  void set_icon(const RgbaImage& icon) override;

  Result<std::vector<Monitor>> monitors() const override;
  bool spans_monitors() const override { return !layer_surface_; }
  bool lets_clicks_through() const override { return layer_surface_ || !xwayland_; }

 private:
  Result<void> move_impl(Point physical) override;
  Result<void> resize_impl(Size physical) override;
  Result<void> set_ignore_cursor_events_impl(bool ignore) override;
  Result<void> set_always_on_top_impl(bool on_top) override;
  Result<void> show_impl() override;
  Result<void> hide_impl() override;
  Result<bool> is_visible_impl() const override;
  Result<void> unminimize_impl() override;
  Result<void> set_focus_impl() override;
  Result<void> cover_monitor_impl(std::size_t index) override;
  void show_file_dialog_impl(const FileDialogRequest& request, FileDialogDone done) override;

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
  std::unique_ptr<WebView> webview_;
  GtkWidget* content_;  // the view's widget
  WindowEventSink sink_;
  GObjectPtr<GtkWindow> window_;  // released before the view it holds, which it refers to
  FileDialogsGtk file_dialogs_;   // closed before the window they stay above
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
