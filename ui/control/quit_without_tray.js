// Where no tray host shows the icon, its menu's « Quitter » is out of reach: the control window
// offers its own, for as long as the native side says no host shows the icon.
import { invoke, listen } from '../shared/event.js';

const TRAY_HOST_EVENT = 'vel-tray-host';
const QUIT_COMMAND = 'control.quit';

/** Wires the header's « Quitter » button to what the native side says of the tray host. */
export function attachQuitWithoutTray(doc) {
  const button = doc.getElementById('quit-app');
  listen(TRAY_HOST_EVENT, ({ payload }) => {
    // What was heard stays on the button, like every other state of this page.
    button.dataset.trayHost = payload?.shown === false ? 'none' : 'shown';
    button.hidden = payload?.shown !== false;
  }).catch((error) => console.error('[velumetra] tray host not followed:', error));
  button.addEventListener('click', () => {
    invoke(QUIT_COMMAND).catch((error) => console.error('[velumetra] quit failed:', error));
  });
}
