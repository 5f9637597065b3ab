// One running program per user and display. The shell's Builder claims the display's name as
// it starts (see Builder::on_another_start); this is for a start that will not run.
#pragma once

#include <string_view>

namespace velumetra::runtime {

// Asks the program that runs on this display, if one does, to show itself; answers whether
// one was asked. Opens no display.
bool show_running_instance(std::string_view identifier);

}  // namespace velumetra::runtime
