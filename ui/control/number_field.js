// The settings' number fields. A French user writes a decimal comma, which the browser's own
// number field silently turns into "no value" while still showing it; these are plain text fields
// that accept either separator and a power of ten (« 1e9 »), refuse anything that could not become
// a number, and step with the arrow keys like a number field. The value in use is the typed number held between the field's
// minimum and maximum (a text with no number in it yet keeps the one before), and once the field
// loses focus it shows that value, so what the field shows is what is published.
import { withinLimits } from '../shared/settings_model.js';

// Everything a user may have on the way to a number: "", "-", "0,", ",5", "12.5", and after a
// digit a power of ten on its way: "1e", "1e-", "2,5e3".
const DRAFT = /^-?(?:\d*(?:[.,]\d*)?|(?=[.,]?\d)\d*(?:[.,]\d*)?[eE][-+]?\d*)$/;

/** Whether a field could show this text: a number, or one on its way. */
export function isNumberDraft(text) {
  return DRAFT.test(String(text).trim());
}

function bound(field, name, fallback) {
  const value = Number.parseFloat(field.getAttribute(name));
  return Number.isFinite(value) ? value : fallback;
}

function limitsOf(field) {
  return { min: bound(field, 'min', -Infinity), max: bound(field, 'max', Infinity) };
}

// The number a text holds, or null for "", "-", ",", "-,". A number too large for a double
// (« 1e999 ») is infinite, which the limits then hold like any other.
function typedNumber(text) {
  const value = Number.parseFloat(String(text).trim().replace(',', '.'));
  return Number.isNaN(value) ? null : value;
}

/** How a number is written back into a field: with the French decimal comma. */
export function formatNumber(value) {
  return String(value).replace('.', ',');
}

/** The field's value in use: its number held to the field's limits, or the one before. */
export function valueInUse(field) {
  const typed = typedNumber(field.value);
  if (typed !== null) return withinLimits(typed, limitsOf(field));
  const before = Number.parseFloat(field.dataset.inUse);
  return Number.isFinite(before) ? before : limitsOf(field).min;
}

/** Writes `value` into the field as the value in use (a kept setting, say). */
export function setValueInUse(field, value) {
  field.value = formatNumber(value);
  field.dataset.inUse = String(value);
}

// Like a number field without a step: whole steps of 1, a fraction first rounded in the
// direction of the step, the result kept between the field's minimum and maximum.
function stepped(field, direction) {
  const current = valueInUse(field);
  const next = direction > 0 ? Math.floor(current) + 1 : Math.ceil(current) - 1;
  return Math.min(bound(field, 'max', Infinity), Math.max(bound(field, 'min', -Infinity), next));
}

/**
 * Wires one field: `changed()` runs after every accepted change of its text (typing, pasting, an
 * arrow step), never after a refused one. Returns `settle(value)`, which makes the field show
 * `value` unless its text already reads as that number; the caller settles it when it loses
 * focus, with the value the published record holds.
 */
export function attachNumberField(field, changed) {
  let accepted = field.value;
  const accept = () => {
    accepted = field.value;
    if (typedNumber(field.value) !== null) field.dataset.inUse = String(valueInUse(field));
  };
  accept();
  field.addEventListener('input', () => {
    if (isNumberDraft(field.value)) {
      accept();
      changed();
      return;
    }
    // Put the caret back where the refused text was inserted.
    const caret = Math.max(0, (field.selectionStart ?? 0) - (field.value.length - accepted.length));
    field.value = accepted;
    field.setSelectionRange(caret, caret);
  });
  field.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    const next = String(stepped(field, event.key === 'ArrowUp' ? 1 : -1));
    if (field.value === next) return;
    field.value = next;
    accept();
    changed();
  });
  return function settle(value) {
    // A power of ten is written out once the field is left: « 2,5e1 » shows as « 25 ».
    if (typedNumber(field.value) === value && !/e/i.test(field.value)) return;
    setValueInUse(field, value);
    accepted = field.value;
  };
}
