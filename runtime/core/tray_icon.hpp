// A tray icon with a menu, as the application describes it; the platform makes it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/error.hpp"
#include "runtime/core/icon.hpp"

namespace velumetra::runtime {

struct TrayMenuEntry {
  std::string id;
  std::string label;
  bool enabled = true;
};

enum class TrayEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { up, down };

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::click;
  MouseButton button = MouseButton::left;
  ButtonState state = ButtonState::up;
};

struct TrayDescription {
  std::string id;  // e.g. "main-tray"
  std::string tooltip;
  std::vector<TrayMenuEntry> menu;
  bool menu_on_left_click = false;
  std::optional<RgbaImage> icon;
  std::function<void(const std::string& entry_id)> on_menu_entry;
  std::function<void(const TrayEvent&)> on_tray_event;
  // Whether a tray host shows the icon (true) or none does (false): said once the desktop has
  // told, then at each change. Without one, the icon is nowhere to be clicked.
  std::function<void(bool shown)> on_host_changed;
};

// Alive as long as the object lives; all calls and callbacks on the UI thread.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual const std::string& id() const = 0;
  // The menu entry's new label; the tray host is told, and draws it the next time.
  virtual void set_entry_label(const std::string& entry_id, const std::string& label) = 0;
};

}  // namespace velumetra::runtime
