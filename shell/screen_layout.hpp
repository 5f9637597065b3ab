#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "runtime/core/window.hpp"

namespace velumetra::shell {

// Which screens the flashes go to, as the page's settings say: "primary" or "all".
enum class ScreenChoice { primary, all };

std::optional<ScreenChoice> parse_screen_choice(std::string_view text);
const char* screen_choice_name(ScreenChoice choice);

// One screen as the overlay page sees it: relative to the overlay's top-left corner, in the
// page's pixels (the window's logical pixels).
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenArea&) const = default;
};

// Where the overlay goes and what it covers.
struct ScreenLayout {
  runtime::Point position;  // the overlay's frame, in physical pixels
  runtime::Size size;
  // Where the frame may wait off every monitor (left of the leftmost, at the same height), so
  // that none of it lies under the pointer.
  runtime::Point aside;
  ScreenChoice covers = ScreenChoice::primary;  // what the frame really covers
  std::vector<ScreenArea> screens;              // the primary first
  // Where one frame cannot span monitors (a Wayland layer surface lies on one output) and all
  // are chosen: the other monitors, each to get an overlay of its own that shows a copy of
  // every flash.
  std::vector<runtime::Monitor> copies;
};

// The frame over the primary monitor (the first of `monitors`), or over the box that holds every
// monitor when all are chosen and one frame may span them; when all are chosen and it may not,
// the frame over the primary with the others as copies. None when there is no monitor.
std::optional<ScreenLayout> lay_out_screens(ScreenChoice choice,
                                            const std::vector<runtime::Monitor>& monitors,
                                            bool frame_spans_monitors);

}  // namespace velumetra::shell
