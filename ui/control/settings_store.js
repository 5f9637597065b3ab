// The settings of the settings view, and whether the messages were flashing, kept between runs
// beside the list (kept_data.js). The controls stay the one copy in use: what is kept is read
// once, into the controls, before anything is wired, and written from the controls after every
// change of a setting or of the power switch (main.js). A change that cannot be kept
// is undone at once: the controls go back to what is kept, and the user is told why. Launch at
// login is not kept here: the system knows whether it is on.
//
// Each member is read on its own: one that is missing or damaged leaves its control at its
// initial value and takes nothing else with it, and the first write then puts a copy of what
// was kept aside.
import { earlierSettingsText } from './earlier_storage.js';
import { keepSettings, reasonText } from './kept_data.js';
import { applySettings, readSettings } from './settings_form.js';

const NBSP = '\u00a0';
const UNREADABLE =
  `Les réglages enregistrés n'ont pas pu être lus${NBSP}: ceux par défaut sont utilisés, ` +
  'et une copie des anciens a été gardée.';

/** « Réglage non enregistré : le disque est plein. Les réglages sont restés comme avant. » */
export function settingsNotKept(reason) {
  return `Réglage non enregistré${NBSP}: ${reasonText(reason)}. Les réglages sont restés comme avant.`;
}

// Puts every readable member into the controls; answers whether the whole value was read, and
// whether the messages were flashing at the last save.
function applyStored(doc, text) {
  if (text === null || text === '') return { complete: true, wasRunning: false };
  let stored;
  try {
    stored = JSON.parse(text);
  } catch {
    return { complete: false, wasRunning: false, note: 'not JSON' };
  }
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) {
    return { complete: false, wasRunning: false, note: 'not a record' };
  }
  const unread = applySettings(doc, stored);
  return {
    complete: unread.length === 0,
    wasRunning: stored.running === true,
    note: `${unread.join(', ')} left at the initial value`,
  };
}

function withoutShownList(text) {
  const settings = JSON.parse(text);
  delete settings.shownList;
  return JSON.stringify(settings);
}

/**
 * Reads the kept settings into the controls, once, at start: `kept` is what kept_data.open
 * answered for them (state 'unavailable' when it could not answer); when nothing is kept there yet, the settings an earlier version kept in
 * `earlierStorage` are taken. Answers whether the messages should start flashing (the resume
 * switch is on and they were flashing at the last save), a note for the user when what was kept
 * could not be read (or null), and `save()`, which keeps what the controls hold; when that
 * fails, the controls are put back and `onRefused(text)` says why.
 */
export function openSettingsStore(
  doc,
  kept,
  { earlierStorage, onRefused = () => {}, log = console },
) {
  const earlier = kept.state === 'none' ? earlierSettingsText(earlierStorage) : null;
  const text = kept.state === 'kept' ? JSON.stringify(kept.value) : earlier;
  const { complete, wasRunning, note } = applyStored(doc, text);
  let keepCopy = kept.state === 'kept' && !complete;
  if (!complete) {
    log.warn(
      `[velumetra] kept settings not fully readable (${note}); a copy is kept aside at the first write`,
    );
  }
  // What is kept: a save writes when the controls hold anything else, and the controls go back to
  // it when a change cannot be kept.
  let lastKept = kept.state === 'kept' ? JSON.stringify(kept.value) : null;
  const shownAtStart = JSON.stringify(readSettings(doc));
  let wanted = null;
  let writing = false;

  const undo = (reason) => {
    applyStored(doc, lastKept ?? shownAtStart);
    onRefused(settingsNotKept(reason));
  };

  // One write at a time; changes made meanwhile are written together once it is through.
  const drain = async () => {
    writing = true;
    while (wanted !== null && wanted !== lastKept) {
      const text = wanted;
      const reason = await keepSettings(JSON.parse(text), { keepCopy });
      if (reason !== null) {
        wanted = null;
        undo(reason);
        break;
      }
      lastKept = text;
      keepCopy = false;
      if (wanted === text) wanted = null;
    }
    writing = false;
  };

  const save = () => {
    const current = JSON.stringify(readSettings(doc));
    // Nothing kept could be read: keeping anything would write over it. Which list is shown is
    // then simply not kept: it is no setting the user changed.
    if (kept.state === 'unavailable') {
      if (withoutShownList(current) !== withoutShownList(shownAtStart)) undo('unavailable');
      return;
    }
    if (current === (wanted ?? lastKept)) return;
    wanted = current;
    if (!writing) drain();
  };
  return {
    resume: readSettings(doc).resumeAtLaunch && wasRunning,
    note: kept.state === 'unreadable' ? UNREADABLE : null,
    save,
  };
}
