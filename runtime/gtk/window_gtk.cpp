/*
 * Wraps a GTK toplevel around a web view's widget and carries out window requests on it. The
 * constructor settles the window's kind, limits and signal handlers before open() realizes or
 * shows it. From then on the signal callbacks and the request methods share flags such as
 * iconified_, destroyed_ and pending_size_. Requests to move or resize come in physical pixels and
 * are divided by the scale factor for GTK. A layer surface goes another way: it is put on a
 * monitor and its size is left to the compositor.
 */
#include "runtime/gtk/window_gtk.hpp"

#include <algorithm>

#include "runtime/core/unique_handle.hpp"
#include "runtime/gtk/desktop_watch_gtk.hpp"
#include "runtime/gtk/window_background_gtk.hpp"
#include "runtime/wayland/overlay_layer_shell.hpp"
#include "runtime/x11/x11_compat.hpp"

namespace velumetra::runtime {

// GTK owns its toplevels itself, so the reference taken here is a further one: window_ still
// points to a valid object after GTK has destroyed the window, until this object goes.
WindowGtk::WindowGtk(const WindowDefinition& definition, std::unique_ptr<WebView> webview,
                     GtkWidget* content, WindowEventSink sink)
    : label_(definition.label),
      webview_(std::move(webview)),
      content_(content),
      sink_(std::move(sink)),
      window_(GTK_WINDOW(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL)))) {
  gtk_container_add(GTK_CONTAINER(window_.get()), content_);
  apply_definition(definition);
  connect_signals();
}

WindowGtk::~WindowGtk() {
  work_area_fit_.reset();  // it holds on to the window's signals
  file_dialogs_.close_all();
  // Disconnected before the destroy below, so that on_destroy() and the other callbacks don't run
  // on a half-destroyed object. When GTK has already destroyed the window, only the reference is
  // left to release.
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

WebView& WindowGtk::webview() {
  return *webview_;
}

void WindowGtk::open(bool visible) {
  if (!visible) {
    // Creates the window's GDK resources without mapping it. This runs on_realize(), so the
    // functions and override-redirect are in place before a later show.
    gtk_widget_realize(GTK_WIDGET(window_.get()));
  } else if (work_area_fit_) {
    // Shown at the size that fits, so that the compositor places it once and for all.
    work_area_fit_->show_when_measured(
        [window = window_.get()] { gtk_widget_show_all(GTK_WIDGET(window)); });
  } else {
    gtk_widget_show_all(GTK_WIDGET(window_.get()));
  }
}

// The handler for full_screen_reach, if set along with full_screen_changed, runs during this call,
// before the caller holds the watch.
std::unique_ptr<Watch> WindowGtk::watch_desktop(DesktopHandlers handlers) {
  return std::make_unique<DesktopWatchGtk>(gtk_widget_get_screen(GTK_WIDGET(window_.get())),
                                           std::move(handlers));
}

// Must run before the window is realized, since the layer surface and the visual can't be chosen
// afterwards. The layer surface is tried first because the size, the work-area fit and unmanaged_
// all depend on whether it was made.
void WindowGtk::apply_definition(const WindowDefinition& definition) {
  gtk_window_set_title(window_.get(), definition.title.c_str());
  gtk_window_set_role(window_.get(), definition.label.c_str());
  if (definition.desktop_overlay) layer_surface_ = make_overlay_layer_surface(window_.get());
  // Without the layer shell an overlay is an X11 window no window manager manages (set once it
  // exists, before it maps): none takes it for a full-screen program, keeps it out of a panel's
  // strut, frames it or gives it the focus, and it lies above every window it manages.
  unmanaged_ = definition.desktop_overlay && !layer_surface_;
  // Serves lets_clicks_through(): on XWayland the answer is no, unless the window is a layer
  // surface.
  xwayland_ = is_xwayland(gtk_widget_get_display(GTK_WIDGET(window_.get())));
  // Non-resizable GTK windows size to their content's request, so the page area
  // carries the configured inner size. A layer surface takes the size of its output,
  // as the compositor says, so it asks for none.
  if (!layer_surface_) {
    gtk_widget_set_size_request(content_, definition.inner_size.width,
                                definition.inner_size.height);
    gtk_window_set_default_size(window_.get(), definition.inner_size.width,
                                definition.inner_size.height);
    gtk_window_set_resizable(window_.get(), definition.resizable);
    if (definition.fits_work_area) {
      work_area_fit_ =
          std::make_unique<WorkAreaFit>(window_.get(), content_, definition.inner_size);
    }
  }
  gtk_window_set_decorated(window_.get(), definition.decorated);
  gtk_window_set_deletable(window_.get(), definition.closable);
  gtk_window_set_accept_focus(window_.get(), definition.focusable);
  gtk_window_set_focus_on_map(window_.get(), definition.focus_on_create);
  gtk_window_set_keep_above(window_.get(), definition.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_.get(), definition.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_.get(), definition.skip_taskbar);
  if (definition.centred) gtk_window_set_position(window_.get(), GTK_WIN_POS_CENTER);
  // Passed to GTK as it stands, in GTK's own units, whereas move_impl() divides a physical point
  // by the scale.
  if (definition.position)
    gtk_window_move(window_.get(), definition.position->x, definition.position->y);
  if (definition.transparent) make_transparent();
  if (definition.background) paint_background(window_.get(), *definition.background);
  // Which title-bar buttons the window manager offers; set once the X window exists.
  functions_ = GDK_FUNC_MOVE;
  // Built up from MOVE alone, because GDK_FUNC_ALL in the mask would turn the other bits into
  // exclusions. A window that is resizable and closable but no more ends with MOVE, RESIZE and
  // CLOSE, and so without minimise or maximise.
  if (definition.resizable) functions_ = static_cast<GdkWMFunction>(functions_ | GDK_FUNC_RESIZE);
  if (definition.minimisable)
    functions_ = static_cast<GdkWMFunction>(functions_ | GDK_FUNC_MINIMIZE);
  if (definition.maximisable)
    functions_ = static_cast<GdkWMFunction>(functions_ | GDK_FUNC_MAXIMIZE);
  if (definition.closable) functions_ = static_cast<GdkWMFunction>(functions_ | GDK_FUNC_CLOSE);
}

// GTK's own realize handler runs first, so the GDK window exists here. Override-redirect has to be
// set before the window maps, since a window manager takes charge of a window when it maps.
void WindowGtk::on_realize(GtkWidget* widget, gpointer self) {
  auto* window = static_cast<WindowGtk*>(self);
  auto* gdk_window = gtk_widget_get_window(widget);
  gdk_window_set_functions(gdk_window, window->functions_);
  if (window->unmanaged_) gdk_window_set_override_redirect(gdk_window, TRUE);
}

void WindowGtk::make_transparent() {
  auto* screen = gtk_widget_get_screen(GTK_WIDGET(window_.get()));
  // Without an RGBA visual the window keeps its default one and has no alpha channel. The visual
  // counts only if set before the window is realized.
  if (auto* visual = gdk_screen_get_rgba_visual(screen)) {
    gtk_widget_set_visual(GTK_WIDGET(window_.get()), visual);
  }
  // Keeps GTK from drawing the theme's background over the transparent area.
  gtk_widget_set_app_paintable(GTK_WIDGET(window_.get()), TRUE);
}

void WindowGtk::connect_signals() {
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_.get(), "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window_.get(), "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(window_.get(), "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_.get(), "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
}

// The sink answers within the call by setting close_prevented on the event. TRUE stops GTK there;
// FALSE lets its default go on and destroy the window, which brings on_destroy() and makes alive()
// false.
gboolean WindowGtk::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WindowGtk*>(self);
  WindowEvent event{WindowEventKind::close_requested};
  window->sink_(*window, event);
  return event.close_prevented ? TRUE : FALSE;
}

gboolean WindowGtk::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<WindowGtk*>(self)->iconified_ =
      (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

// A window manager may apply a resize of a fixed-size window against the size
// limits it had before, and keep the old size: ask again until the size holds.
gboolean WindowGtk::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  // Nothing is done unless resize_impl() left a size waiting. Suppose 800 by 600 is wanted and 640
  // by 480 arrives: the resize is asked for again, at most kResizeRetries times. Further
  // mismatches are then left alone until resize_impl() refills the count. A matching size ends the
  // wait at once.
  auto* window = static_cast<WindowGtk*>(self);
  if (!window->pending_size_) return FALSE;
  const auto wanted = *window->pending_size_;
  if (event->width == wanted.width && event->height == wanted.height) {
    window->pending_size_.reset();
  } else if (window->resize_retries_-- > 0) {
    gtk_window_resize(window->window_.get(), wanted.width, wanted.height);
  }
  return FALSE;
}

gboolean WindowGtk::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WindowGtk*>(self);
  // Puts the empty input region on again at each map, for as long as clicks are to pass through.
  if (window->ignore_cursor_events_) window->apply_input_passthrough();
  return FALSE;
}

void WindowGtk::on_destroy(GtkWidget*, gpointer self) {
  // Only marks the window as gone. The destructor reads the flag so as not to destroy it twice.
  auto* window = static_cast<WindowGtk*>(self);
  window->destroyed_ = true;
}

void WindowGtk::set_icon(const RgbaImage& icon) {
  GBytesPtr bytes(g_bytes_new_static(icon.pixels.data(), icon.pixels.size()));
  // Four bytes a pixel, eight bits a channel with alpha, and rows without padding: an icon 32 wide
  // has a row stride of 128 bytes.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         icon.width, icon.height, icon.width * 4));
  gtk_window_set_icon(window_.get(), pixbuf.get());
}

// Used as a divisor, so it is kept at one or more.
int WindowGtk::scale_factor() const {
  return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_.get())));
}

Result<void> WindowGtk::move_impl(Point physical) {
  const int scale = scale_factor();
  // A layer surface can't be put at a point: the point only picks the monitor. At scale 2, (3840,
  // 0) is looked up as (1920, 0). If no monitor is found the surface stays where it is, and the
  // call still succeeds.
  if (layer_surface_) {
    auto* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
    auto* monitor =
        gdk_display_get_monitor_at_point(display, physical.x / scale, physical.y / scale);
    if (monitor) put_layer_surface_on(window_.get(), monitor);
    return success();
  }
  gtk_window_move(window_.get(), physical.x / scale, physical.y / scale);
  // An unmanaged window moves at once; whoever moved it may act on it right after.
  if (unmanaged_) gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window_.get())));
  return success();
}

Result<void> WindowGtk::resize_impl(Size physical) {
  // Checked before the layer surface case, so a size of zero or less fails for every kind of
  // window.
  if (physical.width <= 0 || physical.height <= 0) return fail("a window size must be positive");
  if (layer_surface_) return success();
  const int scale = scale_factor();
  const int width = physical.width / scale;
  const int height = physical.height / scale;
  // A fixed-size window follows its content's size request, a resizable one the resize call, so
  // both are given. The division drops a remainder: 801 at scale 2 becomes 400.
  gtk_widget_set_size_request(content_, width, height);
  gtk_window_set_default_size(window_.get(), width, height);
  gtk_window_resize(window_.get(), width, height);
  // Kept in GTK's units, the ones on_configure() compares with. A newer call replaces an older
  // size still waiting and starts the retries afresh.
  pending_size_ = Size{width, height};
  resize_retries_ = kResizeRetries;
  return success();
}

Result<void> WindowGtk::set_ignore_cursor_events_impl(bool ignore) {
  ignore_cursor_events_ = ignore;
  if (ignore) {
    apply_input_passthrough();
  } else {
    // A null region takes the shape away, so the whole window gets input again; an empty region
    // would do the opposite.
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_.get()), nullptr);
  }
  return success();
}

void WindowGtk::apply_input_passthrough() {
  // With no area that takes input, pointer events go to whatever lies beneath the window.
  const UniqueHandle<cairo_region_t, cairo_region_destroy> empty(cairo_region_create());
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window_.get()), empty.get());
}

Result<void> WindowGtk::set_always_on_top_impl(bool on_top) {
  gtk_window_set_keep_above(window_.get(), on_top);
  return success();
}

Result<void> WindowGtk::show_impl() {
  gtk_widget_show_all(GTK_WIDGET(window_.get()));
  // A window that never takes the focus is not asked to: presenting it would ask the window
  // manager to activate it (with no timestamp, which mutter reports as a client's fault).
  if (gtk_window_get_accept_focus(window_.get())) gtk_window_present(window_.get());
  return success();
}

Result<void> WindowGtk::hide_impl() {
  gtk_widget_hide(GTK_WIDGET(window_.get()));
  return success();
}

Result<bool> WindowGtk::is_visible_impl() const {
  // GTK still counts a minimised window as visible, so the state kept by on_state() is checked
  // too.
  return gtk_widget_get_visible(GTK_WIDGET(window_.get())) && !iconified_;
}

Result<void> WindowGtk::unminimize_impl() {
  gtk_window_deiconify(window_.get());
  return success();
}

Result<void> WindowGtk::set_focus_impl() {
  // Presenting would also show a hidden window or restore a minimised one, so those are left as
  // they are and the call succeeds.
  if (!gtk_widget_get_visible(GTK_WIDGET(window_.get())) || iconified_) return success();
  gtk_window_present_with_time(window_.get(), current_user_time(GTK_WIDGET(window_.get())));
  return success();
}

void WindowGtk::show_file_dialog_impl(const FileDialogRequest& request, FileDialogDone done) {
  file_dialogs_.show(window_.get(), request, std::move(done));
}

namespace {

Monitor describe(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  // GDK gives geometry in scaled units, and the core gets physical pixels. A monitor at (1920, 0)
  // of 1920 by 1080 with scale 2 becomes (3840, 0) and 3840 by 2160.
  return Monitor{
      {area.x * scale, area.y * scale}, {area.width * scale, area.height * scale}, scale};
}

// Wayland has no primary output: the first stands for it.
GdkMonitor* primary_of(GdkDisplay* display) {
  auto* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

// The primary first, then the others in the display's order.
std::vector<GdkMonitor*> monitors_in_order(GdkDisplay* display) {
  // With monitors A, B and C and B as primary, the order is B, A, C. The result is empty when the
  // display has no monitors.
  std::vector<GdkMonitor*> found;
  if (!display) return found;
  auto* primary = primary_of(display);
  if (primary) found.push_back(primary);
  for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
    auto* monitor = gdk_display_get_monitor(display, index);
    if (monitor && monitor != primary) found.push_back(monitor);
  }
  return found;
}

}  // namespace

Result<std::vector<Monitor>> WindowGtk::monitors() const {
  auto* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
  if (!display) return fail("no display");
  std::vector<Monitor> found;
  // The same order as cover_monitor_impl() uses, so a position in this list is a valid index there
  // while the monitors stay the same.
  for (auto* monitor : monitors_in_order(display)) found.push_back(describe(monitor));
  return found;
}

Result<void> WindowGtk::cover_monitor_impl(std::size_t index) {
  const auto monitors = monitors_in_order(gtk_widget_get_display(GTK_WIDGET(window_.get())));
  if (index >= monitors.size()) return fail("no such monitor");
  if (layer_surface_) {
    put_layer_surface_on(window_.get(), monitors[index]);
    return success();
  }
  const auto monitor = describe(monitors[index]);
  // Moved first and then resized; if the move fails its error is returned and the size stays
  // untouched. Both take physical pixels, as describe() gives them.
  if (auto moved = move_impl(monitor.position); !moved) return moved;
  return resize_impl(monitor.size);
}

}  // namespace velumetra::runtime
