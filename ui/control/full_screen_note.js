// The note under « Pause en plein écran »: the native side tells which full-screen windows this
// desktop lets the pause see, and where it cannot see them all, the note says so instead of the
// switch promising what it cannot keep.
import { listen } from '../shared/event.js';
import { EVENTS } from '../shared/protocol.js';

const NBSP = '\u00a0';

const NOTES = {
  'every-window': '',
  'x11-windows': `Ce bureau ne montre que ses fenêtres X11${NBSP}: une fenêtre Wayland en plein écran ne suspend pas les messages.`,
  none: `Ce bureau ne dit pas quelle fenêtre est en plein écran${NBSP}: la pause ne peut pas agir ici.`,
};

/** The note's text for a reach the native side names; none for one it does not know. */
export function fullScreenNote(reach) {
  return Object.hasOwn(NOTES, reach) ? NOTES[reach] : '';
}

/** Wires the note to what the native side says. */
export function attachFullScreenNote(doc) {
  const note = doc.getElementById('full-screen-note');
  listen(EVENTS.fullScreenReach, ({ payload }) => {
    const text = fullScreenNote(payload?.reach);
    note.dataset.reach = String(payload?.reach);
    note.textContent = text;
    note.hidden = text === '';
  }).catch((error) => console.error('[velumetra] full-screen reach not followed:', error));
}
