// The settings form and the settings model (ui/shared/settings_model.js) joined: which control
// shows each member, how a record is read from the controls and how one is put into them. The
// controls stay the one copy of the settings in use; every reader of them (the publisher, the
// kept settings, the session copy, the settings view) goes through here.
import { keptTime, setTime } from './active_hours_fields.js';
import { setValueInUse, valueInUse } from './number_field.js';
import {
  FLASH_SETTINGS,
  initialSettings,
  isKeptValue,
  limitedNumbers,
} from '../shared/settings_model.js';

// The kinds of control. Each reads the value it shows, and writes one the model takes for its
// member; a write answers whether the control took it.
const numberField = (id) => ({
  type: 'number',
  id,
  read: (doc) => valueInUse(doc.getElementById(id)),
  write: (doc, value) => {
    setValueInUse(doc.getElementById(id), value);
    return true;
  },
});
const colourField = (id) => ({
  type: 'colour',
  id,
  read: (doc) => doc.getElementById(id).value,
  write: (doc, value) => {
    doc.getElementById(id).value = value;
    return true;
  },
});
const switchButton = (id) => ({
  type: 'switch',
  id,
  read: (doc) => doc.getElementById(id).getAttribute('aria-checked') === 'true',
  write: (doc, value) => {
    doc.getElementById(id).setAttribute('aria-checked', String(value));
    return true;
  },
});
const timeField = (id) => ({
  type: 'time',
  id,
  read: (doc) => keptTime(doc.getElementById(id)),
  write: (doc, value) => setTime(doc.getElementById(id), value),
});

/** The screen position boxes, in the order of the cells. */
export function positionBoxes(doc) {
  return Array.from(doc.querySelectorAll('#pos-grid input[data-pos]')).sort(
    (a, b) => Number(a.dataset.pos) - Number(b.dataset.pos),
  );
}

/** The radio buttons of a choice: « Écrans », « Ordre ». */
export function choiceInputs(doc, name) {
  return Array.from(doc.querySelectorAll(`#${name} input[name="${name}"]`));
}

// A choice shown as radio buttons in the group of that id, each named after it.
const radioChoice = (name) => ({
  type: 'choice',
  id: name,
  read: (doc) =>
    choiceInputs(doc, name).find((choice) => choice.checked)?.value ?? FLASH_SETTINGS[name].initial,
  write: (doc, value) => {
    const chosen = choiceInputs(doc, name).find((choice) => choice.value === value);
    if (chosen) chosen.checked = true;
    return Boolean(chosen);
  },
});

const positionGrid = {
  read: (doc) => positionBoxes(doc).map((box) => box.checked),
  write: (doc, value) => {
    const boxes = positionBoxes(doc);
    if (value.length !== boxes.length) return false;
    boxes.forEach((box, index) => {
      box.checked = value[index];
    });
    return true;
  },
};

// The list picker shows the list model's choice (list_picker.js); what is kept waits on it, until
// the model takes it at start, for the picker has no lists to choose from before then.
const shownListPicker = {
  read: (doc) => doc.getElementById('list-select').dataset.shown ?? '',
  write: (doc, value) => {
    doc.getElementById('list-select').dataset.shown = value;
    return true;
  },
};

/** Member → the control that shows it. A member of the model with none here is sent as its
 * initial value. */
export const SETTINGS_CONTROLS = Object.freeze({
  minInterval: numberField('min-interval'),
  maxInterval: numberField('max-interval'),
  durationMs: numberField('duration'),
  fontSize: numberField('font-size'),
  imageSize: numberField('image-size'),
  opacity: numberField('opacity'),
  color: colourField('color'),
  outline: colourField('outline'),
  positions: positionGrid,
  screens: radioChoice('screens'),
  order: radioChoice('order'),
  testMode: switchButton('test-mode'),
  pauseInFullScreen: switchButton('pause-full-screen'),
  pauseWhenLocked: switchButton('pause-locked'),
  activeHours: switchButton('active-hours'),
  activeFrom: timeField('active-from'),
  activeUntil: timeField('active-until'),
  resumeAtLaunch: switchButton('resume-at-launch'),
  // The power switch is the orders' own (orders.js): it is read here, never written.
  running: { ...switchButton('power'), write: () => true },
  shownList: shownListPicker,
});

/** The id of the list the kept settings (or the session's copy) say to show, once they are in. */
export const keptShownList = (doc) => SETTINGS_CONTROLS.shownList.read(doc);

/** [member, element id] of each published member shown by a control of `type` ('number',
 * 'colour', 'switch', 'time', 'choice'): the view wires each alike. */
export function controlsOfType(type) {
  return Object.entries(SETTINGS_CONTROLS)
    .filter(([name, control]) => Object.hasOwn(FLASH_SETTINGS, name) && control.type === type)
    .map(([name, control]) => [name, control.id]);
}

/** The numbers as they are used: each field's value in use, the longest pause never below the
 * shortest. */
export function numbersInUse(doc) {
  const typed = {};
  for (const [name, member] of Object.entries(FLASH_SETTINGS)) {
    if (member.kind === 'number') typed[name] = SETTINGS_CONTROLS[name].read(doc);
  }
  return limitedNumbers(typed, typed);
}

/** The Flash settings record the form holds, members in their sending order. */
export function readFlashSettings(doc) {
  const record = initialSettings();
  for (const name of Object.keys(record)) {
    if (Object.hasOwn(SETTINGS_CONTROLS, name)) record[name] = SETTINGS_CONTROLS[name].read(doc);
  }
  return Object.assign(record, numbersInUse(doc));
}

/** What the page keeps of the form: every member a control shows, the page's own settings
 * included. */
export function readSettings(doc) {
  const settings = {};
  for (const [name, control] of Object.entries(SETTINGS_CONTROLS))
    settings[name] = control.read(doc);
  return Object.assign(settings, numbersInUse(doc));
}

/**
 * Puts every member of `settings` the model takes into its control; answers the members that
 * could not be read (unknown, of the wrong kind, outside the limits), whose controls are left as
 * they were. The longest pause then shows as it is used: never below the shortest.
 */
export function applySettings(doc, settings) {
  const unread = Object.keys(settings).filter(
    (name) =>
      !(
        Object.hasOwn(SETTINGS_CONTROLS, name) &&
        isKeptValue(name, settings[name]) &&
        SETTINGS_CONTROLS[name].write(doc, settings[name])
      ),
  );
  SETTINGS_CONTROLS.maxInterval.write(doc, numbersInUse(doc).maxInterval);
  return unread;
}
