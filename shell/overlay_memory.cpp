#include "shell/overlay_memory.hpp"

#include "shell/app_config.hpp"

namespace velumetra::shell {

void keep_overlay_state(runtime::Application& app) {
  // The control page sends the list of texts only when it changed: what the overlay is handed
  // again is the whole record, as the parts made it.
  app.retain_in_parts(kOverlayLabel, "vel-config");
  // One slot for both orders: the last one says whether the overlay flashes.
  app.retain_events(kOverlayLabel, {"vel-start", "vel-stop"});
}

}  // namespace velumetra::shell
