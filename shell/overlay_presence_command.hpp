#pragma once

#include <memory>

#include "runtime/core/application.hpp"
#include "shell/overlay_placement.hpp"

namespace velumetra::shell {

// Offers the overlay page's orders around each flash (`overlay.enter_screens`,
// `overlay.leave_screens`, shell/page_protocol.hpp); each keeps in `stage` whether the overlay is
// on its screens and puts it there, or beside them, at once.
void offer_overlay_presence(runtime::Application& app, std::shared_ptr<OverlayStage> stage);

}  // namespace velumetra::shell
