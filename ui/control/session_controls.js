// The settings and the power switch live in the page's controls, and the overlay acts on what
// they last sent. Both pages share one page process: when it crashes, both are loaded again, the
// shell hands the overlay back what it was last sent, and the control page must come back showing
// exactly that, the power switch included, or its next publication would undo it. A reload keeps
// the page's session storage; a new start of the program has none, and takes the settings kept
// between runs instead (settings_store.js).
import { applySettings, readSettings } from './settings_form.js';

const KEY = 'velumetra.controls.v1';

/** Keeps what the controls show for the rest of the session; a storage that refuses loses nothing
 * but this copy. */
export function keepControls(doc, storage) {
  try {
    storage.setItem(KEY, JSON.stringify(readSettings(doc)));
  } catch (error) {
    console.error('[velumetra] controls not kept for the session:', error);
  }
}

function readKept(storage) {
  try {
    const kept = JSON.parse(storage.getItem(KEY) ?? 'null');
    return kept !== null && typeof kept === 'object' && !Array.isArray(kept) ? kept : null;
  } catch {
    return null; // a damaged copy is no worse than none: the defaults stay
  }
}

/**
 * Puts the kept controls back before anything is wired or published; a value the model does not
 * take leaves that control as it was. Answers whether the power switch was on, or null when
 * nothing was kept in this session (a new start of the program).
 */
export function restoreControls(doc, storage) {
  const kept = readKept(storage);
  if (!kept) return null;
  applySettings(doc, kept);
  return kept.running === true;
}
