#include "shell/overlay_memory.hpp"

#include "shell/app_config.hpp"

namespace velumetra::shell {

void keep_overlay_state(runtime::Application& app) {
  app.retain_events(kOverlayLabel, {"vel-config"});
  // One slot for both orders: the last one says whether the overlay flashes.
  app.retain_events(kOverlayLabel, {"vel-start", "vel-stop"});
  // « Tester » sent while the page still loads (a start asked for a flash) waits for it.
  app.hold_orders(kOverlayLabel, "vel-flash-now");
}

}  // namespace velumetra::shell
