// The user's affirmations: the one piece of user data kept between runs.
//
// The list lives in memory for the life of the page and is written back whole after every change;
// storage is read only once, at load.

export const STORAGE_KEY = 'velumetra.messages.v1';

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

function isEntry(value) {
  return (
    value !== null &&
    typeof value === 'object' &&
    !Array.isArray(value) &&
    typeof value.id === 'string' &&
    typeof value.text === 'string' &&
    typeof value.active === 'boolean'
  );
}

// Everything else on the page expects entries of exactly this shape, so a stored value of any
// other shape is treated like a missing one rather than half-used.
function parseEntries(stored) {
  const parsed = JSON.parse(stored);
  if (!Array.isArray(parsed) || !parsed.every(isEntry)) return null;
  return parsed;
}

/**
 * Reads the stored list once. A missing, empty, unreadable or malformed value gives the default
 * list; loading never writes, so a bad value stays stored until the first save replaces it.
 */
export function loadEntries(storage) {
  try {
    const stored = storage.getItem(STORAGE_KEY);
    if (stored !== null && stored !== '') {
      const entries = parseEntries(stored);
      if (entries) return entries;
    }
  } catch {
    // Unreadable storage or text that is not JSON: the defaults serve, silently.
  }
  return defaultEntries();
}

/** Writes the whole list, as compact JSON with the members in a fixed order. */
export function saveEntries(storage, entries) {
  const value = JSON.stringify(entries.map(({ id, text, active }) => ({ id, text, active })));
  storage.setItem(STORAGE_KEY, value);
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
