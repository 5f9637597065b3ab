#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// The overlay's event that says whether the session is locked or its screensaver runs:
// {"locked": bool}, a state.
inline constexpr const char* kScreenLockedEvent = "vel-screen-locked";

// From now on the overlay page learns when the session is locked and unlocked (the page decides
// whether that holds the flashes back).
void follow_screen_lock(runtime::Application& app);

}  // namespace velumetra::shell
