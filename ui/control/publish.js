// The Flash settings sent to the overlay: the record the form holds (settings_form.js) and the
// list's texts, read at the moment of sending.
import { emitTo } from '../shared/event.js';
import { isBlankText } from './message_text.js';
import { readFlashSettings } from './settings_form.js';
import { EVENTS } from '../shared/protocol.js';

/**
 * The messages the overlay may flash, in list order: each active entry whose text shows
 * something, as `{ id, text }`, the text untrimmed, and each active picture as
 * `{ id, image, width, height }`. Pasted text can hold half of a UTF-16 pair,
 * which no JSON reader accepts; it goes as U+FFFD so that one text cannot stop every publication
 * (the stored text is left as it is).
 */
export function publishedMessages(entries) {
  return entries
    .filter((entry) => entry.active && (entry.image || !isBlankText(entry.text)))
    .map((entry) =>
      entry.image ? publishedPicture(entry) : { id: entry.id, text: entry.text.toWellFormed() },
    );
}

/** A picture as the overlay shows it, from velumetra://app/images/<image>. */
function publishedPicture({ id, image }) {
  return { id, image: image.name, width: image.width, height: image.height };
}

/** The whole record, members in their sending order, the messages first; without `messages` when
 * `withMessages` is false. */
export function buildFlashSettings(doc, entries, { withMessages = true } = {}) {
  const record = withMessages ? { messages: publishedMessages(entries) } : {};
  return Object.assign(record, readFlashSettings(doc));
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
 * `onRecord(record)` sees each record before it goes, always with the texts.
 */
export function createPublisher(doc, entries, { onRecord = () => {} } = {}) {
  let textsSent = null;
  const publish = () => {
    const withMessages = textsSent === null;
    const record = buildFlashSettings(doc, withMessages ? entries() : [], { withMessages });
    if (withMessages) textsSent = record.messages;
    onRecord({ messages: textsSent, ...record });
    const sending = emitTo('overlay', EVENTS.config, record);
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
