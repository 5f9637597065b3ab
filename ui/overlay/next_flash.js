// What the next flash shows and where: a message of the list and a cell the settings allow.

// A kept picture's content name (runtime/core/image_files.hpp): nothing else is asked of the
// page scheme.
const IMAGE_NAME = /^[0-9a-f]{64}\.(?:png|jpg|webp)$/;
// The sides the native side accepts for a picture.
const LONGEST_SIDE = 8192;

const isSide = (value) => Number.isInteger(value) && value > 0 && value <= LONGEST_SIDE;

/**
 * One published message (EVENTS.config of ui/shared/protocol.js) as a flash shows it, or null: a
 * text trimmed, a picture by its content name and sides. `id` is the entry's, or null for a
 * flash another overlay sent.
 */
export function flashMessage(message, { id = message?.id } = {}) {
  if (message === null || typeof message !== 'object') return null;
  if (typeof id !== 'string' && id !== null) return null;
  if (typeof message.text === 'string') {
    const text = message.text.trim();
    return text === '' ? null : { id, text };
  }
  const { image, width, height } = message;
  if (typeof image !== 'string' || !IMAGE_NAME.test(image) || !isSide(width) || !isSide(height))
    return null;
  return { id, image, width, height };
}

/**
 * What a flash may show of the messages it was sent, the others left out. Worked out once per
 * list, not at each flash: the list may hold tens of thousands of messages.
 */
export function flashMessages(messages) {
  const usable = [];
  for (const message of messages) {
    const read = flashMessage(message);
    if (read !== null) usable.push(read);
  }
  return usable;
}

export function pickAtRandom(list) {
  return list[Math.floor(Math.random() * list.length)];
}
