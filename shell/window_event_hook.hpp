#pragma once

#include "runtime/core/window.hpp"

namespace velumetra::shell {

// Closing the control window only hides it; the overlay refuses to close; every other
// event is left alone.
void window_event_hook(runtime::Window& window, runtime::WindowEvent& event);

}  // namespace velumetra::shell
