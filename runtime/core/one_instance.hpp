// One running program per user and display. Builder::run claims the display's name as it
// starts (see Builder::on_another_start); this is for a start that will not run.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/platform.hpp"

namespace velumetra::runtime {

// Asks the program that runs on the display `platform` would open, if one does, to show
// itself; answers whether one was asked. Opens no display.
bool show_running_instance(Platform& platform, std::string_view identifier);
// Hands `request` to the program that runs on that display, if one does (see
// Builder::hand_over); answers whether there was one. Opens no display.
bool hand_to_running_instance(Platform& platform, std::string_view identifier,
                              const std::string& request);

}  // namespace velumetra::runtime
