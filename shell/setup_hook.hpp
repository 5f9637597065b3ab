#pragma once

#include "runtime/core/application.hpp"
#include "shell/power_order.hpp"

namespace velumetra::shell {

// Once the windows exist: place the overlay, build the tray, say we started.
runtime::Result<void> setup_hook(runtime::Application& app);
// A start given an order (`velumetra --resume`, say) that runs the program itself: the control
// page gets it once it listens.
runtime::SetupHook start_order_hook(PowerOrder order);

}  // namespace velumetra::shell
