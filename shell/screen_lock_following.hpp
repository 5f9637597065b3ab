#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// From now on the overlay page learns when the session is locked and unlocked (the page decides
// whether that holds the flashes back).
void follow_screen_lock(runtime::Application& app);

}  // namespace velumetra::shell
