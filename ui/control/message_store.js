// The user's affirmations, kept between runs beside the settings (settings_store.js).
//
// The list lives in memory for the life of the page and is written back whole after every change;
// storage is read only once, at load.
import { keepCopyAside } from './stored_copy.js';

export const STORAGE_KEY = 'velumetra.messages.v1';
// Where a stored list that could not be read in full is copied before it is first replaced.
export const BACKUP_KEY = 'velumetra.messages.v1.unreadable';

const DEFAULT_MESSAGES = [
  { text: 'Je suis en excellente santé', active: true },
  { text: 'Je rééquilibre mon énergie intérieure', active: true },
  { text: 'Je clarifie ma mission de vie', active: true },
  { text: 'Chaque jour, je vais de mieux en mieux', active: true },
  { text: 'Les pensées positives prennent la première place', active: true },
  { text: "Je mérite ce qu'il y a de meilleur", active: false },
  { text: 'Mon corps se régénère à chaque instant', active: false },
];

/** A fresh entry id: a version 4 UUID where the page offers one, otherwise a string of digits. */
export function newId() {
  const crypto = globalThis.crypto;
  if (crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return String(Math.random()).slice(2);
}

function defaultEntries() {
  return DEFAULT_MESSAGES.map(({ text, active }) => ({ id: newId(), text, active }));
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Exactly what a save writes back: nothing in such an entry would be lost by saving it.
function isExactEntry(value) {
  return (
    isObject(value) &&
    Object.keys(value).length === 3 &&
    typeof value.id === 'string' &&
    typeof value.text === 'string' &&
    typeof value.active === 'boolean'
  );
}

// An entry is readable when it has a text: that is what the user wrote. A flag that is not a
// boolean counts as off (a flash of a text the user may have switched off is worse than a missed
// one), and a missing or repeated id is replaced, since deleting goes by id.
function salvageEntries(parsed) {
  const seenIds = new Set();
  const entries = [];
  for (const value of parsed) {
    if (!isObject(value) || typeof value.text !== 'string') continue;
    const id = typeof value.id === 'string' && !seenIds.has(value.id) ? value.id : newId();
    seenIds.add(id);
    entries.push({ id, text: value.text, active: value.active === true });
  }
  return entries;
}

/**
 * What the stored value yields: the entries, and whether every bit of the value was read (when it
 * was not, saving over it would lose something the user wrote, and `note` says what was kept).
 */
export function readStoredValue(stored) {
  if (stored === null || stored === '') return { entries: defaultEntries(), complete: true };
  let parsed;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return { entries: defaultEntries(), complete: false, note: 'not JSON: the default list is shown' };
  }
  if (!Array.isArray(parsed)) {
    return { entries: defaultEntries(), complete: false, note: 'not a list: the default list is shown' };
  }
  const entries = salvageEntries(parsed);
  const complete =
    parsed.every(isExactEntry) && new Set(parsed.map((entry) => entry.id)).size === parsed.length;
  if (parsed.length > 0 && entries.length === 0) {
    return { entries: defaultEntries(), complete, note: 'no readable entry: the default list is shown' };
  }
  const note = `${entries.length} of ${parsed.length} entries kept`;
  return { entries, complete, note };
}

function serialise(entries) {
  return JSON.stringify(entries.map(({ id, text, active }) => ({ id, text, active })));
}

/**
 * Opens the stored list once. Entries that can be read are kept; a missing or empty value, or one
 * with nothing readable in it, gives the default list. Opening never writes: when the stored value
 * could not be read in full, the first save copies it under a backup key before replacing it, and
 * refuses to replace it when the copy cannot be made.
 */
export function openMessageStore(storage, log = console) {
  let stored = null;
  try {
    stored = storage.getItem(STORAGE_KEY);
  } catch (error) {
    log.error('[velumetra] stored messages could not be read:', String(error));
  }
  const { entries, complete, note } = readStoredValue(stored);
  let unsavedOriginal = complete ? null : stored;
  if (!complete) {
    log.warn(
      `[velumetra] stored messages not fully readable (${note}); ` +
        'the stored text is copied under a backup key before it is first replaced',
    );
  }

  const save = () => {
    if (unsavedOriginal !== null) {
      const key = keepCopyAside(storage, BACKUP_KEY, unsavedOriginal);
      log.warn(`[velumetra] the unreadable stored messages are kept under "${key}"`);
      unsavedOriginal = null;
    }
    storage.setItem(STORAGE_KEY, serialise(entries));
  };
  return { entries, save };
}

/** Removes, in place, every entry holding `id`; the others keep their order. */
export function removeEntryById(entries, id) {
  for (let index = entries.length - 1; index >= 0; index -= 1) {
    if (entries[index].id === id) entries.splice(index, 1);
  }
}

/** A new active entry, not yet in any list. */
export function createEntry(text) {
  return { id: newId(), text, active: true };
}
