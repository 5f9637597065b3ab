// The Flash settings sent to the overlay: read from the controls and the list at the moment of
// sending, never kept anywhere else.
import { emitTo } from '../shared/event.js';

const FONT_FAMILY = '"Times New Roman", serif';

/** The field's number as typed; an empty or invalid field gives 0. The bounds only limit the arrows. */
export function readNumber(input) {
  const value = input.valueAsNumber;
  return Number.isFinite(value) ? value : 0;
}

/** The texts the overlay may flash: active entries whose text is not blank, sent untrimmed. */
export function publishedTexts(entries) {
  return entries.filter((entry) => entry.active && entry.text.trim() !== '').map((e) => e.text);
}

function positionFlags(doc) {
  return Array.from(doc.querySelectorAll('#pos-grid input[data-pos]'))
    .sort((a, b) => Number(a.dataset.pos) - Number(b.dataset.pos))
    .map((checkbox) => checkbox.checked);
}

/** The whole record, fields in their sending order. */
export function buildFlashSettings(doc, entries) {
  const number = (id) => readNumber(doc.getElementById(id));
  return {
    messages: publishedTexts(entries),
    minInterval: number('min-interval'),
    maxInterval: number('max-interval'),
    durationMs: number('duration'),
    positions: positionFlags(doc),
    fontSize: number('font-size'),
    color: doc.getElementById('color').value,
    outline: doc.getElementById('outline').value,
    testMode: doc.getElementById('test-mode').getAttribute('aria-checked') === 'true',
    fontFamily: FONT_FAMILY,
  };
}

/** A publisher bound to the page: each call sends one complete record and settles with its emit. */
export function createPublisher(doc, entries) {
  const publish = () => emitTo('overlay', 'vel-config', buildFlashSettings(doc, entries));
  // Most publications are not waited for; their failure still deserves a line in the console.
  const publishInBackground = () => {
    publish().catch((error) => console.error('[velumetra] settings not published:', error));
  };
  return { publish, publishInBackground };
}
