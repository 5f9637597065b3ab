// The journal on the control page: today's line and the rows' counts in the messages view, the
// last 30 days and the button that empties it in « Réglages ». The model is journal_model.js.
import './journal.css';
import { drawJournalChart } from './journal_chart.js';
import { attachJournalLine } from './journal_line.js';
import { createJournal } from './journal_model.js';
import { createRowCounts } from './journal_row_counts.js';
import { reasonText } from './kept_data.js';

const NBSP = '\u00a0';
const EMPTY_QUESTION = {
  title: `Vider le journal${NBSP}?`,
  confirm: 'Vider',
  quoted: false,
};
const EMPTY_TEXT =
  'Les messages montrés et vus en entier de chaque jour, et le nombre de fois que chaque message a été montré, repartent de zéro.';

function attachEmptyButton(doc, journal, askConfirmation) {
  const button = doc.getElementById('journal-empty');
  const status = doc.getElementById('journal-status');
  button.addEventListener('click', async () => {
    const confirmed = await askConfirmation(EMPTY_TEXT, null, EMPTY_QUESTION);
    button.focus();
    if (!confirmed) return;
    const reason = await journal.empty();
    status.classList.toggle('is-refused', reason !== null);
    status.textContent =
      reason === null
        ? 'Journal vidé.'
        : `Le journal n'a pas pu être vidé${NBSP}: ${reasonText(reason)}.`;
  });
}

/**
 * Wires the journal's parts and reads it; `askConfirmation(text, question)` is the confirmation
 * dialog's. Returns `decorateRow(item, entry)` for the messages view's rows.
 */
export function attachJournal(doc, { askConfirmation }) {
  const journal = createJournal({ doc });
  attachJournalLine(doc, journal);
  journal.subscribe(() => drawJournalChart(doc, journal.days()));
  const decorateRow = createRowCounts(doc, journal);
  attachEmptyButton(doc, journal, askConfirmation);
  journal.read();
  return { decorateRow };
}
