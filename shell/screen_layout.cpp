/*
 * Works out, from a list of monitors alone, where the overlay's frame goes, where it waits off
 * screen and which areas its page sees. frame_over settles the frame first, since the waiting
 * place depends on its width. The helpers take the first monitor unchecked, so lay_out_screens
 * must turn an empty list away before calling them.
 */
#include "shell/screen_layout.hpp"

#include <algorithm>

namespace velumetra::shell {
namespace {

// How far left of the leftmost monitor a waiting frame keeps, beyond its own width.
constexpr int kAsideGap = 64;

// Right and bottom lie one past the last pixel, so right minus left is the width.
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

// Starts from a real monitor, not from zeros, which would stretch the box to the origin even where
// no monitor reaches it.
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
  // The origin comes off before the division, as both are physical pixels: with the origin at
  // -1280 and a scale of 2, a monitor at 0 lands at 640.
  return {(monitor.position.x - origin.x) / scale, (monitor.position.y - origin.y) / scale,
          monitor.size.width / scale, monitor.size.height / scale};
}

// Off every monitor: left of the box that holds them all by the frame's width and a gap.
runtime::Point aside_of(const ScreenLayout& layout, const std::vector<runtime::Monitor>& monitors) {
  // A frame 1920 wide with the leftmost monitor at 0 waits at -1984, its right edge 64 pixels
  // short of the screen.
  return {bounding_box(monitors).left - layout.size.width - kAsideGap, layout.position.y};
}

ScreenLayout frame_over(ScreenChoice choice, const std::vector<runtime::Monitor>& monitors,
                        bool frame_spans_monitors) {
  const auto& primary = monitors.front();
  // A scale below 1 counts as 1, since area_within divides by it.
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
  // The frame and its one area stay on the primary; with a single monitor `copies` is simply
  // empty.
  if (choice == ScreenChoice::all) {
    layout.covers = ScreenChoice::all;
    layout.copies.assign(monitors.begin() + 1, monitors.end());
  }
  return layout;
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
  auto layout = frame_over(choice, monitors, frame_spans_monitors);
  layout.aside = aside_of(layout, monitors);
  return layout;
}

}  // namespace velumetra::shell
