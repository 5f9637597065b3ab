// The power switch takes orders from outside its window too: the tray's entry, a later start on
// the command line (`velumetra --toggle`), the desktop's global shortcut. The native side sends
// them here, where each runs the path a click takes, and hears back what the switch shows each
// time it is set, so that the tray names what its entry will do.
import { invoke, listen } from '../shared/event.js';
import { reason } from './publish.js';
import { COMMANDS, EVENTS } from '../shared/protocol.js';

/** Tells the native side what the switch shows. */
export function reportPower(running) {
  invoke(COMMANDS.powerReport, { running }).catch((error) =>
    console.error(`[velumetra] power switch not reported: ${reason(error)}`),
  );
}

/**
 * Runs each order as the switch or « Tester » would. Listen once the page is wired: an order
 * sent earlier waits for it.
 */
export function attachRemoteOrders({ switchPower, testNow, isRunning }) {
  const orders = {
    pause: () => switchPower(false),
    resume: () => switchPower(true),
    toggle: () => switchPower(!isRunning()),
    test: testNow,
  };
  listen(EVENTS.powerOrder, ({ payload }) => {
    const order = payload?.order;
    if (typeof order === 'string' && Object.hasOwn(orders, order)) {
      orders[order]();
    } else {
      console.error('[velumetra] not an order for the power switch:', JSON.stringify(payload));
    }
  }).catch((error) => console.error(`[velumetra] orders not heard: ${reason(error)}`));
}
