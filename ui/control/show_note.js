// When the overlay has nothing it could show (no active text, or no screen position left), the
// orders would do nothing without a word: the view says so while the flashing is on, and after
// « Tester », until something can be shown again.

const NO_MESSAGE = 'Aucun message actif — rien à afficher.';
const NO_POSITION = 'Aucune position cochée dans les réglages — rien à afficher.';

/** Why a Flash settings record can show nothing, or null when it can show something. */
export function nothingToShow(record) {
  if (record.messages.length === 0) return NO_MESSAGE;
  if (!record.positions.some(Boolean)) return NO_POSITION;
  return null;
}

/** Wires the note: `follow(record)` after each record built, `setRunning(on)`, `tested()`. */
export function createShowNote(doc) {
  const note = doc.getElementById('show-note');
  let reason = null;
  let running = false;
  let asked = false;
  const render = () => {
    const text = reason !== null && (running || asked) ? reason : '';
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
  };
}
