/*
 * Tells the application which control page events to keep as states and which to hold as orders.
 */
#include "shell/control_memory.hpp"

#include "shell/app_config.hpp"
#include "shell/power_remote.hpp"

namespace velumetra::shell {

void keep_control_state(runtime::Application& app) {
  app.keep_state(kMainLabel, kFrameRateEvent);
  app.keep_state(kMainLabel, kHeldBackEvent);
  app.hold_orders(kMainLabel, kPowerOrderEvent);
}

}  // namespace velumetra::shell
