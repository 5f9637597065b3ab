// The line under « Durée d'affichage »: how long a flash really stays on the overlay's screen, in
// whole frames at the rate the overlay measured while it flashed: a flash of the duration in use
// (the one published, held to its limits), or in « Mode test » the test flash, which is what
// every flash then lasts. Nothing shows before the first measure.
import { displayTimeText } from '../shared/display_frames.js';
import { listen } from '../shared/event.js';
import { numbersInUse } from './settings_form.js';
import { EVENTS } from '../shared/protocol.js';

function isFrameInterval(value) {
  return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

/** Wires the line to the duration field and to the overlay's measures. */
export function attachDisplayTime(doc) {
  const line = doc.getElementById('display-time');
  const duration = doc.getElementById('duration');
  const testMode = doc.getElementById('test-mode');
  // The measure lives on the line itself, like every other state of this page.
  const refresh = () => {
    const interval = Number.parseFloat(line.dataset.frameInterval);
    if (!isFrameInterval(interval)) return;
    const inTest = testMode.getAttribute('aria-checked') === 'true';
    line.textContent = displayTimeText(numbersInUse(doc).durationMs, interval, {
      testMode: inTest,
    });
    line.hidden = false;
  };
  duration.addEventListener('input', refresh);
  duration.addEventListener('keydown', () => queueMicrotask(refresh));
  // The switch's own handler turns it first; the line follows once it has.
  testMode.addEventListener('click', () => queueMicrotask(refresh));
  listen(EVENTS.frameRate, ({ payload }) => {
    if (!isFrameInterval(payload?.frameIntervalMs)) return;
    line.dataset.frameInterval = String(payload.frameIntervalMs);
    refresh();
  }).catch((error) => console.error('[velumetra] frame rate not followed:', error));
}
