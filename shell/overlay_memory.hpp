#pragma once

#include "runtime/core/application.hpp"

namespace velumetra::shell {

// The overlay's page holds the flash settings and whether it flashes only in memory; after its
// page process crashes the new page must get both again, or the flashing stops while the power
// switch still shows it on.
void keep_overlay_state(runtime::Application& app);

}  // namespace velumetra::shell
