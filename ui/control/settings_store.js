// The settings of the settings view, and whether the messages were flashing, kept between runs
// beside the list (kept_data.js). The controls stay the one copy in use: what is kept is read
// once, into the controls, before anything is wired, and written from the controls at every
// publication and every change of a switch that is not published. A change that cannot be kept
// is undone at once: the controls go back to what is kept, and the user is told why. Launch at
// login is not kept here: the system knows whether it is on.
//
// Each member is read on its own: one that is missing or damaged leaves its control at its
// initial value and takes nothing else with it, and the first write then puts a copy of what
// was kept aside.
import { keptTime, setTime } from './active_hours_fields.js';
import { earlierSettingsText } from './earlier_storage.js';
import { lookWriters, readLooks } from './flash_look_controls.js';
import { keepSettings, reasonText } from './kept_data.js';
import { setValueInUse } from './number_field.js';
import { NUMBER_FIELDS, numbersInUse } from './publish.js';
import { FLASH_LIMITS } from '../shared/flash_limits.js';

const NBSP = '\u00a0';
const UNREADABLE =
  `Les réglages enregistrés n'ont pas pu être lus${NBSP}: ceux par défaut sont utilisés, ` +
  'et une copie des anciens a été gardée.';

/** « Réglage non enregistré : le disque est plein. Les réglages sont restés comme avant. » */
export function settingsNotKept(reason) {
  return `Réglage non enregistré${NBSP}: ${reasonText(reason)}. Les réglages sont restés comme avant.`;
}

const COLOUR_FIELDS = Object.freeze({ color: 'color', outline: 'outline' });
const SWITCHES = Object.freeze({
  testMode: 'test-mode',
  pauseInFullScreen: 'pause-full-screen',
  pauseWhenLocked: 'pause-locked',
  activeHours: 'active-hours',
  resumeAtLaunch: 'resume-at-launch',
  running: 'power',
});
const TIME_FIELDS = Object.freeze({ activeFrom: 'active-from', activeUntil: 'active-until' });
const COLOUR = /^#[0-9a-f]{6}$/;

function positionBoxes(doc) {
  return Array.from(doc.querySelectorAll('#pos-grid input[data-pos]')).sort(
    (a, b) => Number(a.dataset.pos) - Number(b.dataset.pos),
  );
}

function screenChoices(doc) {
  return Array.from(doc.querySelectorAll('#screens input[name="screens"]'));
}

function isOn(doc, id) {
  return doc.getElementById(id).getAttribute('aria-checked') === 'true';
}

/** What the controls hold, in the stored form. */
export function readSettings(doc) {
  const settings = { ...numbersInUse(doc) };
  for (const [member, id] of Object.entries(COLOUR_FIELDS)) {
    settings[member] = doc.getElementById(id).value;
  }
  settings.positions = positionBoxes(doc).map((box) => box.checked);
  settings.screens = screenChoices(doc).find((choice) => choice.checked)?.value ?? 'primary';
  Object.assign(settings, readLooks(doc));
  for (const [member, id] of Object.entries(SWITCHES)) {
    settings[member] = isOn(doc, id);
    // The range's times follow its switch.
    if (member !== 'activeHours') continue;
    for (const [time, field] of Object.entries(TIME_FIELDS)) {
      settings[time] = keptTime(doc.getElementById(field));
    }
  }
  return settings;
}

// Member → puts a stored value into its control when it is of the right kind and answers
// whether it did.
function memberWriters(doc) {
  const writers = {};
  for (const [member, id] of Object.entries(NUMBER_FIELDS)) {
    writers[member] = (value) => {
      if (typeof value !== 'number' || !Number.isFinite(value)) return false;
      const { min, max } = FLASH_LIMITS[member];
      if (value < min || value > max) return false;
      setValueInUse(doc.getElementById(id), value);
      return true;
    };
  }
  for (const [member, id] of Object.entries(COLOUR_FIELDS)) {
    writers[member] = (value) => {
      if (typeof value !== 'string' || !COLOUR.test(value)) return false;
      doc.getElementById(id).value = value;
      return true;
    };
  }
  for (const [member, id] of Object.entries(TIME_FIELDS)) {
    writers[member] = (value) =>
      typeof value === 'string' && setTime(doc.getElementById(id), value);
  }
  writers.positions = (value) => {
    const boxes = positionBoxes(doc);
    if (!Array.isArray(value) || value.length !== boxes.length) return false;
    if (!value.every((flag) => typeof flag === 'boolean')) return false;
    boxes.forEach((box, index) => {
      box.checked = value[index];
    });
    return true;
  };
  writers.screens = (value) => {
    const chosen = screenChoices(doc).find((choice) => choice.value === value);
    if (typeof value !== 'string' || !chosen) return false;
    chosen.checked = true;
    return true;
  };
  for (const [member, id] of Object.entries(SWITCHES)) {
    // The power switch is the caller's to set: only the remembered state is read here.
    writers[member] = (value) => {
      if (typeof value !== 'boolean') return false;
      if (member !== 'running') doc.getElementById(id).setAttribute('aria-checked', String(value));
      return true;
    };
  }
  return Object.assign(writers, lookWriters(doc));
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
  const writers = memberWriters(doc);
  const unread = Object.keys(stored).filter(
    (member) => !(Object.hasOwn(writers, member) && writers[member](stored[member])),
  );
  // The longest pause shows as it is used: never below the shortest.
  const longest = doc.getElementById(NUMBER_FIELDS.maxInterval);
  setValueInUse(longest, numbersInUse(doc).maxInterval);
  return {
    complete: unread.length === 0,
    wasRunning: stored.running === true,
    note: `${unread.join(', ')} left at the initial value`,
  };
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
    // Nothing kept could be read: keeping anything would write over it.
    if (kept.state === 'unavailable') {
      if (current !== shownAtStart) undo('unavailable');
      return;
    }
    if (current === (wanted ?? lastKept)) return;
    wanted = current;
    if (!writing) drain();
  };
  return {
    resume: isOn(doc, SWITCHES.resumeAtLaunch) && wasRunning,
    note: kept.state === 'unreadable' ? UNREADABLE : null,
    save,
  };
}
