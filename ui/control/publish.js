// The Flash settings sent to the overlay: read from the controls and the list at the moment of
// sending.
import { emitTo } from '../shared/event.js';
import { limitedNumbers } from '../shared/flash_limits.js';
import { keptTime } from './active_hours_fields.js';
import { readLooks } from './flash_look_controls.js';
import { isBlankText } from './message_text.js';
import { valueInUse } from './number_field.js';

const FONT_FAMILY = '"Times New Roman", serif';

/**
 * The texts the overlay may flash: active entries whose text shows something, sent untrimmed.
 * Pasted text can hold half of a UTF-16 pair, which no JSON reader accepts; it goes as U+FFFD so
 * that one text cannot stop every publication (the stored text is left as it is).
 */
export function publishedTexts(entries) {
  return entries
    .filter((entry) => entry.active && !isBlankText(entry.text))
    .map((entry) => entry.text.toWellFormed());
}

function positionFlags(doc) {
  return Array.from(doc.querySelectorAll('#pos-grid input[data-pos]'))
    .sort((a, b) => Number(a.dataset.pos) - Number(b.dataset.pos))
    .map((checkbox) => checkbox.checked);
}

// Record member → its number field.
export const NUMBER_FIELDS = Object.freeze({
  minInterval: 'min-interval',
  maxInterval: 'max-interval',
  durationMs: 'duration',
  fontSize: 'font-size',
});

/** The four numbers as they are published: each field's value in use, the longest pause never
 * below the shortest. */
export function numbersInUse(doc) {
  const typed = {};
  for (const [member, id] of Object.entries(NUMBER_FIELDS)) {
    typed[member] = valueInUse(doc.getElementById(id));
  }
  return limitedNumbers(typed, typed);
}

/** The whole record, fields in their sending order; without `messages` when `withMessages` is
 * false. */
export function buildFlashSettings(doc, entries, { withMessages = true } = {}) {
  const numbers = numbersInUse(doc);
  const record = withMessages ? { messages: publishedTexts(entries) } : {};
  return Object.assign(record, {
    minInterval: numbers.minInterval,
    maxInterval: numbers.maxInterval,
    durationMs: numbers.durationMs,
    positions: positionFlags(doc),
    screens: doc.querySelector('#screens input:checked')?.value ?? 'primary',
    fontSize: numbers.fontSize,
    color: doc.getElementById('color').value,
    outline: doc.getElementById('outline').value,
    testMode: doc.getElementById('test-mode').getAttribute('aria-checked') === 'true',
    pauseInFullScreen:
      doc.getElementById('pause-full-screen').getAttribute('aria-checked') === 'true',
    pauseWhenLocked: doc.getElementById('pause-locked').getAttribute('aria-checked') === 'true',
    activeHours: doc.getElementById('active-hours').getAttribute('aria-checked') === 'true',
    activeFrom: keptTime(doc.getElementById('active-from')),
    activeUntil: keptTime(doc.getElementById('active-until')),
    fontFamily: FONT_FAMILY,
    ...readLooks(doc),
  });
}

/** An error's message, for a console line. */
export function reason(error) {
  return error instanceof Error ? error.message : String(error);
}

/**
 * A publisher bound to the page and to the list's `entries()`: each call sends one record and
 * settles with its emit. The texts go in the first record and in the first after each
 * `listChanged()`; the other records leave them out, since the overlay (and the shell's copy for
 * a replaced overlay) keeps the last texts it was sent: a click on the power switch costs the
 * same whatever the list's length.
 * `beforeSend` runs first, every time (the page keeps its controls as they were sent);
 * `onRecord(record)` sees each record before it goes, always with the texts.
 */
export function createPublisher(doc, entries, { beforeSend = () => {}, onRecord = () => {} } = {}) {
  let textsSent = null;
  const publish = () => {
    beforeSend();
    const withMessages = textsSent === null;
    const record = buildFlashSettings(doc, withMessages ? entries() : [], { withMessages });
    if (withMessages) textsSent = record.messages;
    onRecord({ messages: textsSent, ...record });
    const sending = emitTo('overlay', 'vel-config', record);
    if (!withMessages) return sending;
    // Texts that did not reach the overlay go again with the next record.
    return sending.catch((error) => {
      if (textsSent === record.messages) textsSent = null;
      throw error;
    });
  };
  const listChanged = () => {
    textsSent = null;
  };
  // Most publications are not waited for; their failure still deserves a line in the console,
  // with the reason as text so that it reads the same in every console.
  const publishInBackground = () => {
    publish().catch((error) =>
      console.error(`[velumetra] settings not published: ${reason(error)}`),
    );
  };
  return { publish, publishInBackground, listChanged };
}
