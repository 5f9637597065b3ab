// The settings view's controls for « Ordre », « Opacité » and « Taille des images »: read into
// the published and kept record, written from what is kept, and wired to publish each change.
// Their kinds, bounds and initial values are the shared ones (ui/shared/flash_looks.js).
import { isLookValue, lookValue } from '../shared/flash_looks.js';
import { attachNumberField, isNumberDraft, setValueInUse, valueInUse } from './number_field.js';

// Record member → its number field.
const LOOK_FIELDS = Object.freeze({ opacity: 'opacity', imageSize: 'image-size' });

function orderChoices(doc) {
  return Array.from(doc.querySelectorAll('#order input[name="order"]'));
}

/** The three members as the controls hold them, as used: whole numbers within their bounds. */
export function readLooks(doc) {
  const looks = { order: orderChoices(doc).find((choice) => choice.checked)?.value ?? 'random' };
  for (const [member, id] of Object.entries(LOOK_FIELDS)) {
    looks[member] = lookValue(member, valueInUse(doc.getElementById(id)), undefined);
  }
  return looks;
}

/** Member → puts a kept value into its control when it is one the member may hold, and answers
 * whether it did. */
export function lookWriters(doc) {
  const writers = {
    order: (value) => {
      const chosen = orderChoices(doc).find((choice) => choice.value === value);
      if (!isLookValue('order', value) || !chosen) return false;
      chosen.checked = true;
      return true;
    },
  };
  for (const [member, id] of Object.entries(LOOK_FIELDS)) {
    writers[member] = (value) => {
      if (!isLookValue(member, value)) return false;
      setValueInUse(doc.getElementById(id), value);
      return true;
    };
  }
  return writers;
}

/** What the controls show, for the copy a reloaded page takes back (texts as typed). */
export function lookControls(doc) {
  const shown = { order: orderChoices(doc).find((choice) => choice.checked)?.value };
  for (const id of Object.values(LOOK_FIELDS)) shown[id] = doc.getElementById(id).value;
  return shown;
}

/** Puts back what `lookControls` answered; anything of the wrong kind leaves its control. */
export function restoreLookControls(doc, shown) {
  if (shown === null || typeof shown !== 'object') return;
  const choice = orderChoices(doc).find((candidate) => candidate.value === shown.order);
  if (choice) choice.checked = true;
  for (const id of Object.values(LOOK_FIELDS)) {
    if (typeof shown[id] === 'string' && isNumberDraft(shown[id])) {
      doc.getElementById(id).value = shown[id];
    }
  }
}

/** Wires the controls: every accepted change is published; a field left shows the value used. */
export function attachLookControls(doc, publishInBackground) {
  for (const choice of orderChoices(doc)) choice.addEventListener('change', publishInBackground);
  for (const [member, id] of Object.entries(LOOK_FIELDS)) {
    const field = doc.getElementById(id);
    const settle = attachNumberField(field, publishInBackground);
    field.addEventListener('blur', () => settle(readLooks(doc)[member]));
  }
}
