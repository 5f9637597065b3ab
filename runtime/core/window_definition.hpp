// What the configuration says about a window. Sizes and positions are logical points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velumetra::runtime {

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct WindowDefinition {
  std::string label;
  std::string page;  // path within the page files
  bool create_at_start = true;
  std::string title;
  std::optional<Point> position;
  bool centred = false;
  Size inner_size;
  bool resizable = true;
  // The inner size is the most: where the monitor's work area is smaller, frame included, the
  // window takes the work area's height.
  bool fits_work_area = false;
  bool maximisable = true;
  bool minimisable = true;
  bool closable = true;
  bool visible = true;
  bool focus_on_create = true;
  bool focusable = true;
  bool decorated = true;
  bool transparent = false;
  // What the window shows before its page paints, from its first frame: the page's own
  // background, so that no default colour of the toolkit flashes up in between.
  std::optional<Colour> background;
  bool always_on_top = false;
  bool skip_taskbar = false;
  // Composite the page's layers through GL (a software GL where there is no GPU). Off, the
  // page is painted in software: less memory and a sooner first paint.
  bool accelerated_compositing = true;
  // Drawn above every other window over a whole monitor, never taking input: where the desktop
  // has a layer for such surfaces (the Wayland layer shell) the window is put there, and its
  // size is the monitor's.
  bool desktop_overlay = false;
};

}  // namespace velumetra::runtime
