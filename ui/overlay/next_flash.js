// What the next flash shows and where: a message of the list and a cell the settings allow.

/**
 * What a flash may show of the texts it was sent: each trimmed, the blank ones left out. Worked
 * out once per list, not at each flash: the list may hold tens of thousands of texts.
 */
export function flashTexts(messages) {
  const texts = [];
  for (const text of messages) {
    const trimmed = text.trim();
    if (trimmed !== '') texts.push(trimmed);
  }
  return texts;
}

export function pickAtRandom(list) {
  return list[Math.floor(Math.random() * list.length)];
}
