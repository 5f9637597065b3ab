// The messages view's line on today's flashes (« Aujourd'hui : 312 messages montrés, 310 vus en
// entier »), and the journal's note when it started again or could not be written.
import { formatCount } from './french_numbers.js';
import { reasonText } from './kept_data.js';

const NBSP = '\u00a0';

// French counts zero and one in the singular.
const plural = (count) => (count >= 2 ? 's' : '');

/** The line for today's counts. */
export function todayText({ shown, whole }) {
  if (shown === 0) return `Aujourd'hui${NBSP}: aucun message montré`;
  const wholePart =
    whole === 0 ? 'aucun vu en entier' : `${formatCount(whole)} vu${plural(whole)} en entier`;
  return `Aujourd'hui${NBSP}: ${formatCount(shown)} message${plural(shown)} montré${plural(shown)}, ${wholePart}`;
}

/** What the journal's note says, or '' for nothing. */
export function journalNoteText(note) {
  switch (note?.kind) {
    case 'setAside':
      return `Le journal des messages montrés n'a pas pu être relu${NBSP}: il a été mis de côté et recommence à zéro.`;
    case 'unread':
      return `Le journal des messages montrés n'a pas pu être lu${NBSP}; il le sera à la prochaine ouverture de la fenêtre.`;
    case 'refused':
      return `Le journal n'a pas pu être enregistré${NBSP}: ${reasonText(note.reason)}. Il le sera avec le prochain message montré.`;
    default:
      return '';
  }
}

/** Draws the line and the note from `journal` (journal_model.js), now and at each change. */
export function attachJournalLine(doc, journal) {
  const line = doc.getElementById('journal-line');
  const note = doc.getElementById('journal-note');
  const draw = () => {
    const today = journal.today();
    line.textContent = today === null ? '' : todayText(today);
    note.textContent = journalNoteText(journal.note());
  };
  journal.subscribe(draw);
  draw();
}
