// The settings of the settings view, and whether the messages were flashing, kept between runs
// beside the list. The controls stay the one copy in use: the stored value is read once, into the
// controls, before anything is wired, and written from the controls at every publication and
// every change of a switch that is not published. Launch at login is not kept here: the system
// knows whether it is on.
//
// Each member is read on its own: one that is missing or damaged leaves its control at its
// initial value and takes nothing else with it. A stored value that could not be read in full is
// copied aside before it is first replaced, as the list's is.
import { keepCopyAside } from './stored_copy.js';
import { keptTime, setTime } from './active_hours_fields.js';
import { setValueInUse } from './number_field.js';
import { NUMBER_FIELDS, numbersInUse } from './publish.js';
import { FLASH_LIMITS } from '../shared/flash_limits.js';

export const SETTINGS_KEY = 'velumetra.settings.v1';
export const SETTINGS_BACKUP_KEY = 'velumetra.settings.v1.unreadable';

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
    writers[member] = (value) => typeof value === 'string' && setTime(doc.getElementById(id), value);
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
  return writers;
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
 * Reads the kept settings into the controls, once, at start. Answers whether the messages should
 * start flashing (the resume switch is on and they were flashing at the last save), and `save()`,
 * which stores what the controls hold.
 */
export function openSettingsStore(doc, storage, log = console) {
  let stored = null;
  try {
    stored = storage.getItem(SETTINGS_KEY);
  } catch (error) {
    log.error('[velumetra] stored settings could not be read:', String(error));
  }
  const { complete, wasRunning, note } = applyStored(doc, stored);
  let unsavedOriginal = complete ? null : stored;
  if (!complete) {
    log.warn(
      `[velumetra] stored settings not fully readable (${note}); ` +
        'the stored text is copied under a backup key before it is first replaced',
    );
  }
  let lastSaved = stored;

  const save = () => {
    const text = JSON.stringify(readSettings(doc));
    if (text === lastSaved) return;
    try {
      if (unsavedOriginal !== null) {
        const key = keepCopyAside(storage, SETTINGS_BACKUP_KEY, unsavedOriginal);
        log.warn(`[velumetra] the unreadable stored settings are kept under "${key}"`);
        unsavedOriginal = null;
      }
      storage.setItem(SETTINGS_KEY, text);
      lastSaved = text;
    } catch (error) {
      log.error('[velumetra] settings not saved:', String(error));
    }
  };
  return { resume: isOn(doc, SWITCHES.resumeAtLaunch) && wasRunning, save };
}
