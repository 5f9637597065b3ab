// The control page owns the power switch: the native side sends it orders, which the page runs
// as its own switch or « Tester » would, and hears from it what the switch shows.
#pragma once

#include <functional>

#include "runtime/core/application.hpp"
#include "shell/power_order.hpp"

namespace velumetra::shell {

// To the control page: {"order": "pause" | "resume" | "toggle" | "test"}. Held for a page that
// does not listen yet (one still loading at start, or one being replaced).
inline constexpr const char* kPowerOrderEvent = "vel-power-order";
// From the control page, whenever its switch is set (at start too): {"running": bool}.
inline constexpr const char* kPowerReportCommand = "power.report_state";

void send_power_order(runtime::Application& app, PowerOrder order);

// Offers the page's report; `reported(running)` runs with each, on the UI thread.
void offer_power_report(runtime::Application& app, std::function<void(bool running)> reported);

// The desktop's global shortcut « Basculer Velumetra », where it offers one: each press toggles.
void bind_power_shortcut(runtime::Application& app);

}  // namespace velumetra::shell
