// The two orders of the messages view: the power switch (start or stop the flashing) and
// "Tester" (one flash now), whether clicked or ordered from outside the window. Each is preceded by a full publication that it waits for, so the
// overlay acts on the settings the window showed.
import { emitTo } from '../shared/event.js';
import { reason } from './publish.js';
import { EVENTS } from '../shared/protocol.js';

async function sendOrder(publish, orderName) {
  try {
    await publish();
    await emitTo('overlay', orderName(), {});
  } catch (error) {
    // A failed publication stops the order; the switch keeps showing what the user asked for.
    console.error(`[velumetra] ${orderName()} not sent: ${reason(error)}`);
  }
}

/**
 * Wires the power switch and "Tester"; returns `setPower(on)`, which sends nothing,
 * `sendPowerOrder()`, which publishes and then orders what the switch shows, and the two paths a
 * click takes, for orders from outside the window: `switchPower(on)` (nothing when the switch
 * already shows it) and `testNow()`, with `isRunning()`. `powerShown(on)` hears each setting of
 * the switch, `powerChanged()` each change of it by a click or an order, before its order goes.
 */
export function attachOrders(
  doc,
  { publish, showNote, powerShown = () => {}, powerChanged = () => {} },
) {
  const powerSwitch = doc.getElementById('power');
  const powerLabel = doc.getElementById('power-label');
  let running = false;

  const setPower = (on) => {
    running = on;
    powerSwitch.setAttribute('aria-checked', on ? 'true' : 'false');
    powerLabel.textContent = on ? 'Actif' : 'En pause';
    powerLabel.style.color = on ? 'var(--accent-2)' : 'var(--text-3)';
    showNote.setRunning(on);
    powerShown(on);
  };

  // The order follows the switch as it stands once the publication is through, so after
  // quick repeated clicks the last order sent matches what the switch shows.
  const sendPowerOrder = () => sendOrder(publish, () => (running ? EVENTS.start : EVENTS.stop));
  const switchPower = (on) => {
    if (on === running) return;
    setPower(on);
    powerChanged();
    sendPowerOrder();
  };
  const testNow = () => {
    sendOrder(publish, () => EVENTS.flashNow);
    showNote.tested();
  };
  powerSwitch.addEventListener('click', () => switchPower(!running));
  doc.getElementById('test-now').addEventListener('click', testNow);
  return { setPower, sendPowerOrder, switchPower, testNow, isRunning: () => running };
}
