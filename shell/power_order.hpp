// The orders the power switch takes from outside its window: from the tray, from a later start
// on the command line (`velumetra --toggle`), from the desktop's global shortcut.
#pragma once

#include <optional>
#include <string_view>

namespace velumetra::shell {

enum class PowerOrder {
  pause,   // the switch off, if it is on
  resume,  // the switch on, if it is off
  toggle,  // the switch the other way
  test,    // « Tester »: one flash at once
};

// Its name on the command line (without the dashes) and between the two sides.
std::string_view power_order_name(PowerOrder order);
std::optional<PowerOrder> parse_power_order(std::string_view name);

// What a start that runs the program itself does with the order it was given, once its control
// page is ready: it was asked to flash, so a toggle starts the flashing whatever the page would
// have resumed.
PowerOrder order_for_own_start(PowerOrder order);

}  // namespace velumetra::shell
