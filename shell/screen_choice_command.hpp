#pragma once

#include <memory>

#include "runtime/core/application.hpp"
#include "shell/overlay_placement.hpp"

namespace velumetra::shell {

// Offers the command; each call keeps the choice in `stage` (for the next change of screens)
// and covers the chosen screens at once.
void offer_screen_choice(runtime::Application& app, std::shared_ptr<OverlayStage> stage);

}  // namespace velumetra::shell
