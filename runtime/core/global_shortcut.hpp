// A key the user binds in the desktop's own settings, which then tells the program when it is
// pressed, wherever the focus is.
#pragma once

#include <string>

namespace velumetra::runtime {

struct GlobalShortcut {
  std::string id;           // the program's name for it, never shown
  std::string description;  // what the desktop shows the user beside the key they choose
};

}  // namespace velumetra::runtime
