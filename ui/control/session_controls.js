// The settings and the power switch live in the page's controls, and the overlay acts on what
// they last sent. Both pages share one page process: when it crashes, both are loaded again, the
// shell hands the overlay back what it was last sent, and the control page must come back showing
// exactly that, the power switch included, or its next publication would undo it. A reload keeps
// the page's session storage; a new start of the program has none, and takes the settings kept
// between runs instead (settings_store.js).

import { keptTime, setTime, TIME_FIELDS } from './active_hours_fields.js';
import { lookControls, restoreLookControls } from './flash_look_controls.js';
import { isNumberDraft } from './number_field.js';

const KEY = 'velumetra.controls.v1';
const NUMBER_FIELDS = ['min-interval', 'max-interval', 'duration', 'font-size'];
const COLOUR_FIELDS = ['color', 'outline'];
const TEXT_FIELDS = [...NUMBER_FIELDS, ...COLOUR_FIELDS];
// The power switch is handed back to the caller; the others are put back as they were.
const SETTING_SWITCHES = ['test-mode', 'pause-full-screen', 'pause-locked', 'active-hours'];
const SWITCHES = ['power', ...SETTING_SWITCHES];

function positionBoxes(doc) {
  return Array.from(doc.querySelectorAll('#pos-grid input[data-pos]')).sort(
    (a, b) => Number(a.dataset.pos) - Number(b.dataset.pos),
  );
}

function screenChoices(doc) {
  return Array.from(doc.querySelectorAll('#screens input[name="screens"]'));
}

function readControls(doc) {
  const controls = { positions: positionBoxes(doc).map((box) => box.checked) };
  controls.screens = screenChoices(doc).find((choice) => choice.checked)?.value;
  controls.looks = lookControls(doc);
  for (const id of TEXT_FIELDS) controls[id] = doc.getElementById(id).value;
  for (const id of TIME_FIELDS) controls[id] = keptTime(doc.getElementById(id));
  for (const id of SWITCHES) {
    controls[id] = doc.getElementById(id).getAttribute('aria-checked') === 'true';
  }
  return controls;
}

/** Keeps what the controls show for the rest of the session; a storage that refuses loses nothing
 * but this copy. */
export function keepControls(doc, storage) {
  try {
    storage.setItem(KEY, JSON.stringify(readControls(doc)));
  } catch (error) {
    console.error('[velumetra] controls not kept for the session:', error);
  }
}

function readKept(storage) {
  try {
    const kept = JSON.parse(storage.getItem(KEY) ?? 'null');
    return kept !== null && typeof kept === 'object' ? kept : null;
  } catch {
    return null; // a damaged copy is no worse than none: the defaults stay
  }
}

/**
 * Puts the kept controls back before anything is wired or published; a value of the wrong kind
 * leaves that control as it was. Answers whether the power switch was on, or null when nothing
 * was kept in this session (a new start of the program).
 */
export function restoreControls(doc, storage) {
  const kept = readKept(storage);
  if (!kept) return null;
  for (const id of TEXT_FIELDS) {
    const value = kept[id];
    if (typeof value !== 'string' || (NUMBER_FIELDS.includes(id) && !isNumberDraft(value)))
      continue;
    doc.getElementById(id).value = value;
  }
  for (const id of TIME_FIELDS) {
    if (typeof kept[id] === 'string') setTime(doc.getElementById(id), kept[id]);
  }
  for (const id of SETTING_SWITCHES) {
    if (kept[id] === true || kept[id] === false) {
      doc.getElementById(id).setAttribute('aria-checked', String(kept[id]));
    }
  }
  const boxes = positionBoxes(doc);
  if (
    Array.isArray(kept.positions) &&
    kept.positions.length === boxes.length &&
    kept.positions.every((flag) => flag === true || flag === false)
  ) {
    boxes.forEach((box, index) => {
      box.checked = kept.positions[index];
    });
  }
  const keptChoice = screenChoices(doc).find((choice) => choice.value === kept.screens);
  if (keptChoice) keptChoice.checked = true;
  restoreLookControls(doc, kept.looks);
  return kept.power === true;
}
