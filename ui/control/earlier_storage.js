// What earlier versions kept in the page's web storage: the list and the settings. It is read
// once, at the first start of a version that keeps them in the program's own files (kept_data.js),
// and handed over there; the web storage itself is left as it was, so nothing in it is lost, even
// what could not be read.
import { defaultEntries, newId } from './message_list.js';

export const LIST_KEY = 'velumetra.messages.v1';
export const SETTINGS_KEY = 'velumetra.settings.v1';

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// An entry is readable when it has a text: that is what the user wrote. A flag that is not a
// boolean counts as off (a flash of a text the user may have switched off is worse than a missed
// one), and a missing or repeated id is replaced, since changes go by id.
function salvageEntries(parsed) {
  const seenIds = new Set();
  const entries = [];
  for (const value of parsed) {
    if (!isObject(value) || typeof value.text !== 'string') continue;
    const id =
      typeof value.id === 'string' && value.id !== '' && !seenIds.has(value.id)
        ? value.id
        : newId();
    seenIds.add(id);
    // Half of a UTF-16 pair shows as U+FFFD already, and has no other form in a file.
    entries.push({ id, text: value.text.toWellFormed(), active: value.active === true });
  }
  return entries;
}

/**
 * The entries a stored list value yields: every readable entry, or the default list when the
 * value is missing, empty, not a list or holds nothing readable.
 */
export function readStoredList(stored) {
  if (stored === null || stored === '') return defaultEntries();
  let parsed;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return defaultEntries();
  }
  if (!Array.isArray(parsed)) return defaultEntries();
  const entries = salvageEntries(parsed);
  return parsed.length > 0 && entries.length === 0 ? defaultEntries() : entries;
}

function read(storage, key) {
  try {
    return storage.getItem(key);
  } catch (error) {
    console.error(`[velumetra] ${key} could not be read from the web storage:`, String(error));
    return null;
  }
}

/** The list an earlier version kept, or the default list when it kept none. */
export function earlierList(storage) {
  return readStoredList(read(storage, LIST_KEY));
}

/** The settings an earlier version kept, as the text it wrote, or null. */
export function earlierSettingsText(storage) {
  return read(storage, SETTINGS_KEY);
}
