// The settings' number fields. A French user writes a decimal comma, which the browser's own
// number field silently turns into "no value" while still showing it; these are plain text fields
// that accept either separator, refuse anything that could not become a number, and step with the
// arrow keys like a number field, so what the field shows is always what is published.

// Everything a user may have on the way to a number: "", "-", "0,", ",5", "12.5".
const DRAFT = /^-?\d*(?:[.,]\d*)?$/;

/** Whether a field could show this text: a number, or one on its way. */
export function isNumberDraft(text) {
  return DRAFT.test(String(text).trim());
}

/** The field's text read as a decimal number, either separator; empty or unfinished text gives 0. */
export function parseDecimal(text) {
  const value = Number.parseFloat(String(text).trim().replace(',', '.'));
  return Number.isFinite(value) ? value : 0;
}

function bound(field, name, fallback) {
  const value = Number.parseFloat(field.getAttribute(name));
  return Number.isFinite(value) ? value : fallback;
}

// Like a number field without a step: whole steps of 1, a fraction first rounded in the
// direction of the step, the result kept between the field's minimum and maximum.
function stepped(field, direction) {
  const current = parseDecimal(field.value);
  const next = direction > 0 ? Math.floor(current) + 1 : Math.ceil(current) - 1;
  return Math.min(bound(field, 'max', Infinity), Math.max(bound(field, 'min', -Infinity), next));
}

/**
 * Wires one field: `changed()` runs after every accepted change of its text (typing, pasting, an
 * arrow step), never after a refused one.
 */
export function attachNumberField(field, changed) {
  let accepted = field.value;
  field.addEventListener('input', () => {
    if (isNumberDraft(field.value)) {
      accepted = field.value;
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
    accepted = next;
    changed();
  });
}
