#pragma once

#include "runtime/window.hpp"

namespace velumetra::shell {

// Closing the control window only hides it; everything else is left alone.
void window_event_hook(runtime::Window& window, runtime::WindowEvent& event);

}  // namespace velumetra::shell
