// The two times of « Plage horaire ». Each field keeps the last time it could read (in its
// `data-valid`), which is the one published: a text that is no time on the 24-hour clock is left
// to the user to mend while typing, and when the field is left it shows the kept time again, with
// a line that says so.
import { formatClockTime, parseClockTime } from '../shared/active_hours.js';

/** The time a field stands for: its last valid one. */
export function keptTime(field) {
  return field.dataset.valid;
}

/** Puts a time into a field as both its text and its kept value; false when it is no time. */
export function setTime(field, text) {
  const minutes = parseClockTime(text);
  if (minutes === null) return false;
  field.dataset.valid = formatClockTime(minutes);
  field.value = field.dataset.valid;
  return true;
}

function attachTimeField(field, note, changed) {
  const say = (text) => {
    note.textContent = text;
    note.hidden = text === '';
  };
  field.addEventListener('input', () => {
    const minutes = parseClockTime(field.value);
    if (minutes === null) {
      field.setAttribute('aria-invalid', 'true');
      return;
    }
    field.removeAttribute('aria-invalid');
    say('');
    const time = formatClockTime(minutes);
    if (time === keptTime(field)) return;
    field.dataset.valid = time;
    changed();
  });
  const commit = () => {
    const readable = parseClockTime(field.value) !== null;
    field.value = keptTime(field);
    field.removeAttribute('aria-invalid');
    if (readable) return;
    say(`Heure non valide (HH:MM)\u00a0: ${keptTime(field)} est conservée.`);
  };
  field.addEventListener('change', commit);
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') commit();
  });
}

/** Wires the time fields of these ids; `changed()` runs whenever a kept time changes. */
export function attachActiveHoursFields(doc, ids, changed) {
  const note = doc.getElementById('active-hours-note');
  for (const id of ids) attachTimeField(doc.getElementById(id), note, changed);
}
