// Which message the next flash shows. « Au hasard » draws each flash on its own, as a die does;
// « Sans répétition » deals every message once per round, in a new order each round, and never
// deals the same one twice in a row, across the seam between two rounds too. Two messages that
// show the same thing (the same text, the same picture) are one here: dealt apart, they would
// still show the same twice running.

/** What a message shows, as one key: the same key, the same flash on the screen. */
function shownKey(message) {
  return message.image === undefined ? `text:${message.text}` : `image:${message.image}`;
}

function shuffle(items, random) {
  for (let index = items.length - 1; index > 0; index -= 1) {
    const other = Math.floor(random() * (index + 1));
    [items[index], items[other]] = [items[other], items[index]];
  }
  return items;
}

/** A new round of keys, dealt from its end; its first deal is never `previous` where another
 * key exists. */
function newRound(keys, previous, random) {
  const round = shuffle(keys, random);
  const first = round.length - 1;
  if (first > 0 && round[first] === previous) {
    const place = Math.floor(random() * first);
    [round[first], round[place]] = [round[place], round[first]];
  }
  return round;
}

/**
 * A drawer for one overlay. `next(messages, order)` answers the message to show from `messages`
 * (not empty; `{ id, text }` or `{ id, image, … }`) in `order` ('random' or 'no-repeat'). Another
 * `messages` array than the one before means the list changed: the round starts afresh over the
 * list as it is now, so that no message is owed from the old one and none is held back.
 */
export function createDrawOrder(random = () => Math.random()) {
  let round = [];
  let roundOf = null;
  // The first message of each key in `roundOf`.
  let byKey = new Map();
  let previous = null;

  function dealt(messages) {
    if (messages !== roundOf) {
      byKey = new Map();
      for (const message of messages) {
        const key = shownKey(message);
        if (!byKey.has(key)) byKey.set(key, message);
      }
      roundOf = messages;
      round = [];
    }
    if (round.length === 0) round = newRound([...byKey.keys()], previous, random);
    return round.pop();
  }

  return {
    next(messages, order = 'random') {
      if (order === 'no-repeat') {
        previous = dealt(messages);
        return byKey.get(previous);
      }
      const message = messages[Math.floor(random() * messages.length)];
      previous = shownKey(message);
      return message;
    },
  };
}
