// The control page owns the power switch: the native side sends it orders, which the page runs
// as its own switch or « Tester » would, and hears from it what the switch shows.
#pragma once

#include <functional>

#include "runtime/core/application.hpp"
#include "shell/power_order.hpp"

namespace velumetra::shell {

void send_power_order(runtime::Application& app, PowerOrder order);

// Offers the page's report; `reported(running)` runs with each, on the UI thread.
void offer_power_report(runtime::Application& app, std::function<void(bool running)> reported);

// The desktop's global shortcut « Basculer Velumetra », where it offers one: each press toggles.
void bind_power_shortcut(runtime::Application& app);

}  // namespace velumetra::shell
