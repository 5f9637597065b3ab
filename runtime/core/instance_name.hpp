// The name that the one running program of a user holds on the session bus for one display.
// The session bus is the user's, often shared by every display the user has open (a systemd
// user bus is), so the display is part of the name: each display gets its own program, and a
// second start on the same display finds the first.
#pragma once

#include <string>
#include <string_view>

namespace velumetra::runtime {

enum class DisplayKind { x11, wayland };

struct DisplayName {
  DisplayKind kind = DisplayKind::x11;
  std::string name;  // DISPLAY or WAYLAND_DISPLAY, as the environment gives it
};

// `identifier` followed by one element for the display, a valid application identifier and
// bus name. Spellings of the same X display (":0", ":0.1", "unix:0") share the name.
std::string instance_name(std::string_view identifier, const DisplayName& display);

}  // namespace velumetra::runtime
