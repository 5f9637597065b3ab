// « Importer… » and « Exporter… »: the list in and out of a text file, one message a line.
//
// The page never names a file: the native side asks the user in the desktop's own dialog, then
// reads the file picked there (and refuses what is not a list) or writes the texts into it. Which
// lines become messages is decided here, so a refused or cancelled import changes nothing.
import { invoke } from '../shared/event.js';
import { createEntry } from './message_store.js';

const NBSP = '\u00a0';
const KEPT = 'La liste n\'a pas changé.';
const REFUSALS = {
  'not-text': `Fichier refusé${NBSP}: ce n'est pas un fichier texte. ${KEPT}`,
  'not-utf8': `Fichier refusé${NBSP}: ce texte n'est pas encodé en UTF-8. ${KEPT}`,
  'too-large': `Fichier refusé${NBSP}: il dépasse 1${NBSP}Mio. ${KEPT}`,
  'too-many-lines': `Fichier refusé${NBSP}: il dépasse 10\u202f000 lignes. ${KEPT}`,
};
const UNKNOWN_REFUSAL = `Fichier refusé. ${KEPT}`;
const NOTHING_TO_IMPORT = `Ce fichier ne contient aucun message${NBSP}: ${KEPT.toLowerCase()}`;
const UNREADABLE = `Impossible de lire ce fichier. ${KEPT}`;
const UNWRITABLE = `Impossible d'enregistrer ce fichier${NBSP}: rien n'a été exporté.`;

const numbers = new Intl.NumberFormat('fr-FR');

// French counts: 0 and 1 take the singular.
function counted(count, singular, plural) {
  return `${numbers.format(count)} ${count > 1 ? plural : singular}`;
}

export function importReport(added, skipped) {
  return (
    `Import${NBSP}: ${counted(added, 'message ajouté', 'messages ajoutés')}, ` +
    `${counted(skipped, 'doublon ignoré', 'doublons ignorés')}.`
  );
}

export function exportReport(count) {
  return `${counted(count, 'message exporté', 'messages exportés')}.`;
}

// Two texts that read the same are the same text, however their accents were typed.
function sameTextKey(text) {
  return text.trim().normalize('NFC');
}

/**
 * The new entries for `lines` read from a file: each line trimmed, blank lines left out, and a
 * line whose text is already in the list, or came earlier in the file, skipped and counted.
 */
export function entriesFromLines(entries, lines) {
  const known = new Set(entries.map((entry) => sameTextKey(entry.text)));
  const added = [];
  let skipped = 0;
  for (const line of lines) {
    const text = line.trim();
    if (text === '') continue;
    const key = sameTextKey(text);
    if (known.has(key)) {
      skipped += 1;
      continue;
    }
    known.add(key);
    added.push(createEntry(text));
  }
  return { added, skipped };
}

function reason(error) {
  return error instanceof Error ? error.message : String(error);
}

/**
 * Wires the two buttons. `appendEntries(newEntries)` puts entries at the end of the list and runs
 * the change step once.
 */
export function attachListTransfer(doc, { entries, appendEntries }) {
  const status = doc.getElementById('transfer-status');
  let busy = false;

  const say = (text, { refused = false } = {}) => {
    status.textContent = text;
    status.classList.toggle('is-refused', refused);
  };

  // One dialog at a time: a second click while one is open does nothing.
  const once = (work) => async () => {
    if (busy) return;
    busy = true;
    try {
      await work();
    } finally {
      busy = false;
    }
  };

  const importList = async () => {
    let answer;
    try {
      answer = await invoke('message_file.import', {});
    } catch (error) {
      console.error('[velumetra] import failed:', reason(error));
      say(UNREADABLE, { refused: true });
      return;
    }
    if (answer.outcome === 'cancelled') return;
    if (answer.outcome === 'refused') {
      say(REFUSALS[answer.reason] ?? UNKNOWN_REFUSAL, { refused: true });
      return;
    }
    const { added, skipped } = entriesFromLines(entries, answer.lines);
    if (added.length === 0 && skipped === 0) {
      say(NOTHING_TO_IMPORT);
      return;
    }
    if (added.length > 0) appendEntries(added);
    say(importReport(added.length, skipped));
  };

  const exportList = async () => {
    const texts = entries.map((entry) => entry.text);
    let answer;
    try {
      answer = await invoke('message_file.export', { texts });
    } catch (error) {
      console.error('[velumetra] export failed:', reason(error));
      say(UNWRITABLE, { refused: true });
      return;
    }
    if (answer.outcome === 'cancelled') return;
    say(exportReport(texts.length));
  };

  doc.getElementById('import-list').addEventListener('click', once(importList));
  doc.getElementById('export-list').addEventListener('click', once(exportList));
}
