#pragma once

#include <memory>

#include "runtime/core/application.hpp"
#include "shell/overlay_placement.hpp"

namespace velumetra::shell {

// The overlay page's orders around each flash where the overlay waits off the screens between
// flashes (its `vel-screens` says `leavesScreens`): before a flash, onto the chosen screens; after
// it, off them again. Elsewhere the overlay never leaves its screens and both answer at once.
inline constexpr const char* kEnterScreensCommand = "overlay.enter_screens";
inline constexpr const char* kLeaveScreensCommand = "overlay.leave_screens";

// Offers both commands; each keeps in `stage` whether the overlay is on its screens and puts it
// there, or beside them, at once.
void offer_overlay_presence(runtime::Application& app, std::shared_ptr<OverlayStage> stage);

}  // namespace velumetra::shell
