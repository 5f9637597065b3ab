// What the next flash shows and where: a message of the list and a cell the settings allow.

/**
 * What a flash may show of the messages it was sent (`{ id, text }`, EVENTS.config of
 * ui/shared/protocol.js): each text trimmed, the blank ones and whatever is no such message left
 * out. Worked out once per list, not at each flash: the list may hold tens of thousands.
 */
export function flashTexts(messages) {
  const texts = [];
  for (const message of messages) {
    if (typeof message?.id !== 'string' || typeof message.text !== 'string') continue;
    const trimmed = message.text.trim();
    if (trimmed !== '') texts.push({ id: message.id, text: trimmed });
  }
  return texts;
}

export function pickAtRandom(list) {
  return list[Math.floor(Math.random() * list.length)];
}
