#include "shell/kept_events.hpp"

#include "shell/app_config.hpp"
#include "shell/page_protocol.hpp"

namespace velumetra::shell {

void keep_events_for_late_pages(runtime::Application& app) {
  // The overlay: without its record and its last order a replaced page would stop flashing
  // while the power switch still shows it on. The control page sends the list of texts only
  // when it changed: what the overlay is handed again is the whole record, as the parts made it.
  // One slot for both orders: the last one says whether the overlay flashes.
  app.retain_in_parts(kOverlayLabel, kConfigEvent);
  app.retain_events(kOverlayLabel, {kStartEvent, kStopEvent});
  // « Tester » sent while the page still loads (a start asked for a flash) waits for it.
  app.hold_orders(kOverlayLabel, kFlashNowEvent);
  // What the desktop says, known at once rather than at its next change.
  app.keep_state(kOverlayLabel, kFullScreenEvent);
  app.keep_state(kOverlayLabel, kScreenLockedEvent);
  app.keep_state(kOverlayLabel, kScreensEvent);

  // The control page: the frame measure and the held-back word come only with flashes or their
  // changes; the desktop's reach and the tray host only when they change.
  app.keep_state(kMainLabel, kFrameRateEvent);
  app.keep_state(kMainLabel, kHeldBackEvent);
  app.keep_state(kMainLabel, kFullScreenReachEvent);
  app.keep_state(kMainLabel, kTrayHostEvent);
  app.hold_orders(kMainLabel, kPowerOrderEvent);
}

}  // namespace velumetra::shell
