#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// The event the overlay sends the control window with its screen's frame interval.
inline constexpr const char* kFrameRateEvent = "vel-frame-rate";

// The overlay measures its screen's frame rate only while it flashes; a control page loaded
// again (its page process died) must show that measure at once, not after the next flash.
void keep_control_state(runtime::Application& app);

}  // namespace velumetra::shell
