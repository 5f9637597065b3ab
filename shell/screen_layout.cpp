#include "shell/screen_layout.hpp"

#include <algorithm>

namespace velumetra::shell {
namespace {

struct Box {
  int left;
  int top;
  int right;
  int bottom;
};

Box box_of(const runtime::Monitor& monitor) {
  return {monitor.position.x, monitor.position.y, monitor.position.x + monitor.size.width,
          monitor.position.y + monitor.size.height};
}

Box bounding_box(const std::vector<runtime::Monitor>& monitors) {
  Box box = box_of(monitors.front());
  for (const auto& monitor : monitors) {
    const auto next = box_of(monitor);
    box = {std::min(box.left, next.left), std::min(box.top, next.top),
           std::max(box.right, next.right), std::max(box.bottom, next.bottom)};
  }
  return box;
}

// The page measures in the window's logical pixels; X11 has one scale for every monitor.
ScreenArea area_within(const runtime::Monitor& monitor, runtime::Point origin, int scale) {
  return {(monitor.position.x - origin.x) / scale, (monitor.position.y - origin.y) / scale,
          monitor.size.width / scale, monitor.size.height / scale};
}

}  // namespace

std::optional<ScreenChoice> parse_screen_choice(std::string_view text) {
  if (text == "primary") return ScreenChoice::primary;
  if (text == "all") return ScreenChoice::all;
  return std::nullopt;
}

const char* screen_choice_name(ScreenChoice choice) {
  return choice == ScreenChoice::all ? "all" : "primary";
}

std::optional<ScreenLayout> lay_out_screens(ScreenChoice choice,
                                            const std::vector<runtime::Monitor>& monitors,
                                            bool frame_spans_monitors) {
  if (monitors.empty()) return std::nullopt;
  const auto& primary = monitors.front();
  const int scale = std::max(1, primary.scale_factor);
  ScreenLayout layout;
  if (choice == ScreenChoice::all && frame_spans_monitors) {
    const auto box = bounding_box(monitors);
    layout.position = {box.left, box.top};
    layout.size = {box.right - box.left, box.bottom - box.top};
    layout.covers = ScreenChoice::all;
    for (const auto& monitor : monitors) {
      layout.screens.push_back(area_within(monitor, layout.position, scale));
    }
    return layout;
  }
  layout.position = primary.position;
  layout.size = primary.size;
  layout.screens.push_back(area_within(primary, layout.position, scale));
  if (choice == ScreenChoice::all) {
    layout.covers = ScreenChoice::all;
    layout.copies.assign(monitors.begin() + 1, monitors.end());
  }
  return layout;
}

}  // namespace velumetra::shell
