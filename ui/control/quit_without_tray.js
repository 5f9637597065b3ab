// Where no tray host shows the icon, its menu's « Quitter » is out of reach: the control window
// offers its own, for as long as the native side says no host shows the icon.
import { invoke, listen } from '../shared/event.js';
import { COMMANDS, EVENTS } from '../shared/protocol.js';

/** Wires the header's « Quitter » button to what the native side says of the tray host. */
export function attachQuitWithoutTray(doc) {
  const button = doc.getElementById('quit-app');
  listen(EVENTS.trayHost, ({ payload }) => {
    // What was heard stays on the button, like every other state of this page.
    button.dataset.trayHost = payload?.shown === false ? 'none' : 'shown';
    button.hidden = payload?.shown !== false;
  }).catch((error) => console.error('[velumetra] tray host not followed:', error));
  button.addEventListener('click', () => {
    invoke(COMMANDS.quit).catch((error) => console.error('[velumetra] quit failed:', error));
  });
}
