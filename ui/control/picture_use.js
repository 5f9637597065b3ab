// Which kept pictures the lists use, and the calls that add and forget them (images.add,
// images.forget). A picture's file is forgotten once no entry of any list uses it any more: the
// native side removes every kept picture not named in the call, so the call names every picture
// still in use, and is never made while a picture just added may still become an entry (its
// name is not in use yet). The page never names a path: the desktop's dialog picks the file.
import { invoke } from '../shared/event.js';
import { COMMANDS } from '../shared/protocol.js';

/** The native side's two calls, as the list model takes them. */
export const nativePictures = Object.freeze({
  pick: () => invoke(COMMANDS.imagesAdd, {}),
  forget: (keep) => invoke(COMMANDS.imagesForget, { keep }),
});

/**
 * Counts the pictures the entries of `lists` use. `pick()` answers images.add's answer, or null
 * when the call failed; `picked(name)` follows each 'added' answer once its entry is kept or
 * refused; `added(entry)` and `removed(entries)` follow the kept changes.
 */
export function createPictureUse(pictures, lists) {
  const uses = new Map();
  let picking = 0;
  let owed = false;

  const count = (entry, step) => {
    if (!entry.image) return;
    const left = (uses.get(entry.image.name) ?? 0) + step;
    if (left > 0) uses.set(entry.image.name, left);
    else uses.delete(entry.image.name);
    if (left <= 0) owed = true;
  };

  const forgetIfOwed = () => {
    if (!owed || picking > 0) return;
    owed = false;
    pictures
      .forget([...uses.keys()])
      .catch((error) =>
        console.error(
          '[velumetra] unused pictures not removed:',
          error instanceof Error ? error.message : String(error),
        ),
      );
  };

  for (const list of lists) for (const entry of list.entries) count(entry, 1);
  owed = false;

  return {
    async pick() {
      picking += 1;
      let answer = null;
      try {
        answer = await pictures.pick();
      } catch (error) {
        console.error(
          '[velumetra] images.add failed:',
          error instanceof Error ? error.message : String(error),
        );
      }
      if (answer?.outcome !== 'added') {
        picking -= 1;
        forgetIfOwed();
      }
      return answer;
    },
    picked(name) {
      picking -= 1;
      // Kept by no entry (the change was refused): its file goes too.
      if (!uses.has(name)) owed = true;
      forgetIfOwed();
    },
    added(entry) {
      count(entry, 1);
    },
    removed(entries) {
      for (const entry of entries) count(entry, -1);
      forgetIfOwed();
    },
  };
}
