// A stored value that could not be read in full is copied aside before it is first replaced, so
// nothing the user had is lost to a save.

// `baseKey`, or `baseKey.2`, `.3`…: the first that holds no copy yet or already holds this very
// value; an older copy is never replaced.
function freeCopyKey(storage, baseKey, value) {
  for (let number = 1; ; number += 1) {
    const key = number === 1 ? baseKey : `${baseKey}.${number}`;
    const held = storage.getItem(key);
    if (held === null || held === value) return key;
  }
}

/** Copies `value` under a free key beside `baseKey`; throws when the storage refuses it. Answers
 * the key used. */
export function keepCopyAside(storage, baseKey, value) {
  const key = freeCopyKey(storage, baseKey, value);
  storage.setItem(key, value);
  return key;
}
