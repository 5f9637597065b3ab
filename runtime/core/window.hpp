// A top-level window of the shell, created from its definition, holding one
// web view. What the application's own code may do with it; the platform's
// window class lives behind it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.hpp"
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

// All calls on the UI thread.
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual void set_icon(const RgbaImage& icon) = 0;

  virtual Result<void> move(Point physical) = 0;
  virtual Result<void> resize(Size physical) = 0;
  virtual Result<void> set_ignore_cursor_events(bool ignore) = 0;
  virtual Result<void> set_always_on_top(bool on_top) = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<bool> is_visible() const = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> set_focus() = 0;
  // Every connected monitor, the primary first.
  virtual Result<std::vector<Monitor>> monitors() const = 0;
  // Puts the window over the whole monitor at `index` of monitors(): told by its place in the
  // list, since a Wayland output may not know yet where it lies when it is added.
  virtual Result<void> cover_monitor(std::size_t index) = 0;
  // Whether one frame of this window may stretch over several monitors (a Wayland layer surface
  // lies on one output).
  virtual bool spans_monitors() const = 0;
  // Whether an empty input shape (set_ignore_cursor_events) lets every click through to what lies
  // beneath for as long as the window lies over it. Not under XWayland: its compositor gives the
  // pointer to the surfaces it sees, and GNOME's (mutter 43) soon hands the whole window every
  // click over it again, whatever its X input shape says.
  virtual bool lets_clicks_through() const = 0;
};

}  // namespace velumetra::runtime
