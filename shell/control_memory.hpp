#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// The event the overlay sends the control window with its screen's frame interval.
inline constexpr const char* kFrameRateEvent = "vel-frame-rate";
// The overlay's word on why scheduled flashes are held back, and until when:
// {"reason": "active-hours" | "full-screen" | "screen-locked" | null, "resumeAt": "HH:MM"?}.
inline constexpr const char* kHeldBackEvent = "vel-held-back";

// The overlay measures its screen's frame rate only while it flashes, and says why it holds
// flashes back only when that changes; a control page loaded again (its page process died) must
// show both at once, not after the next flash. Orders to the page wait for it to listen.
void keep_control_state(runtime::Application& app);

}  // namespace velumetra::shell
