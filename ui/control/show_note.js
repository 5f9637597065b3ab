// When the overlay has nothing it could show (no active text, or no screen position left), the
// orders would do nothing without a word: the view says so while the flashing is on, and after
// « Tester », until something can be shown again. While the flashing is on and the overlay holds
// scheduled flashes back (outside the hours, a full-screen window, a locked screen), the same
// line says why and until when, until they come again.
import { parseClockTime } from '../shared/active_hours.js';
import { HELD_BACK } from '../shared/held_back.js';

const NO_MESSAGE = 'Aucun message actif — rien à afficher.';
const NO_POSITION = 'Aucune position cochée dans les réglages — rien à afficher.';

const HELD_BACK_TEXTS = Object.freeze({
  [HELD_BACK.activeHours]: ({ resumeAt }) =>
    parseClockTime(resumeAt) === null
      ? 'En dehors de la plage horaire'
      : `En dehors de la plage horaire — reprise à ${resumeAt}`,
  [HELD_BACK.fullScreen]: () =>
    "Fenêtre en plein écran au premier plan — reprise dès qu'elle le quitte",
  [HELD_BACK.screenLocked]: () => 'Écran verrouillé — reprise au déverrouillage',
});

/** What the line says of the overlay's word on held-back flashes, or null for nothing. */
export function heldBackText(word) {
  const reason = word?.reason;
  if (typeof reason !== 'string' || !Object.hasOwn(HELD_BACK_TEXTS, reason)) return null;
  return HELD_BACK_TEXTS[reason](word);
}

/** Why a Flash settings record can show nothing, or null when it can show something. */
export function nothingToShow(record) {
  if (record.messages.length === 0) return NO_MESSAGE;
  if (!record.positions.some(Boolean)) return NO_POSITION;
  return null;
}

/**
 * Wires the note: `follow(record)` after each record built, `setRunning(on)`, `tested()`,
 * `heldBack(word)` with each word of the overlay's.
 */
export function createShowNote(doc) {
  const note = doc.getElementById('show-note');
  let reason = null;
  let held = null;
  let running = false;
  let asked = false;
  const render = () => {
    let text = '';
    if (reason !== null && (running || asked)) text = reason;
    else if (held !== null && running) text = held;
    if (note.textContent !== text) note.textContent = text;
  };
  return {
    follow(record) {
      reason = nothingToShow(record);
      if (reason === null) asked = false;
      render();
    },
    setRunning(on) {
      running = on;
      render();
    },
    tested() {
      asked = true;
      render();
    },
    heldBack(word) {
      held = heldBackText(word);
      render();
    },
  };
}
