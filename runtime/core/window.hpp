// A top-level window of the shell, created from its definition, holding one
// web view. What the application's own code may do with it; the platform's
// window class lives behind it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/file_dialog.hpp"
#include "runtime/core/icon.hpp"
#include "runtime/core/window_definition.hpp"

namespace velumetra::runtime {

enum class WindowEventKind { close_requested };

struct WindowEvent {
  WindowEventKind kind;
  bool close_prevented = false;
  void prevent_close() { close_prevented = true; }
};

// In physical pixels, as the display reports it.
struct Monitor {
  Point position;
  Size size;
  int scale_factor = 1;
};

// All calls on the UI thread. The calls below are the same on every platform: once the window is
// gone (destroyed for good) each fails with "the window is gone" before the platform is asked,
// and a file dialog is answered so; the platform's window class implements the hooks behind them.
class Window : public FileDialogParent {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  // False once the window is destroyed (closed for good).
  virtual bool alive() const = 0;
  virtual void set_icon(const RgbaImage& icon) = 0;

  Result<void> move(Point physical);
  Result<void> resize(Size physical);
  Result<void> set_ignore_cursor_events(bool ignore);
  Result<void> set_always_on_top(bool on_top);
  Result<void> show();
  Result<void> hide();
  Result<bool> is_visible() const;
  Result<void> unminimize();
  Result<void> set_focus();
  // Puts the window over the whole monitor at `index` of monitors(): told by its place in the
  // list, since a Wayland output may not know yet where it lies when it is added.
  Result<void> cover_monitor(std::size_t index);
  // The desktop's own file dialog, modal over this window.
  void show_file_dialog(const FileDialogRequest& request, FileDialogDone done) final;

  // Every connected monitor, the primary first.
  virtual Result<std::vector<Monitor>> monitors() const = 0;
  // Whether one frame of this window may stretch over several monitors (a Wayland layer surface
  // lies on one output).
  virtual bool spans_monitors() const = 0;
  // Whether an empty input shape (set_ignore_cursor_events) lets every click through to what lies
  // beneath for as long as the window lies over it. Not under XWayland: its compositor gives the
  // pointer to the surfaces it sees, and GNOME's (mutter 43) soon hands the whole window every
  // click over it again, whatever its X input shape says.
  virtual bool lets_clicks_through() const = 0;

 protected:
  // Called only while the window is alive.
  virtual Result<void> move_impl(Point physical) = 0;
  virtual Result<void> resize_impl(Size physical) = 0;
  virtual Result<void> set_ignore_cursor_events_impl(bool ignore) = 0;
  virtual Result<void> set_always_on_top_impl(bool on_top) = 0;
  virtual Result<void> show_impl() = 0;
  virtual Result<void> hide_impl() = 0;
  virtual Result<bool> is_visible_impl() const = 0;
  virtual Result<void> unminimize_impl() = 0;
  virtual Result<void> set_focus_impl() = 0;
  virtual Result<void> cover_monitor_impl(std::size_t index) = 0;
  virtual void show_file_dialog_impl(const FileDialogRequest& request, FileDialogDone done) = 0;
};

}  // namespace velumetra::runtime
