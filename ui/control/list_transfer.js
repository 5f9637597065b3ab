// « Importer… » and « Exporter… »: the list shown in and out of a text file, one message a line;
// its pictures are not written (a text file holds texts only).
//
// The page never names a file: the native side asks the user in the desktop's own dialog, then
// reads the file picked there (and refuses what is not a list) or writes the texts into it.
// Which lines become messages is the list model's business (appendMany), so a refused or
// cancelled import changes nothing, and an import is held to the same limit as « Ajouter ».
import { invoke } from '../shared/event.js';
import { formatCount } from './french_numbers.js';
import { limitText } from './message_list.js';
import { COMMANDS } from '../shared/protocol.js';

const NBSP = '\u00a0';
const KEPT = "La liste n'a pas changé.";
const UNKNOWN_REFUSAL = `Fichier refusé. ${KEPT}`;
const NOTHING_TO_IMPORT = `Ce fichier ne contient aucun message${NBSP}: ${KEPT.toLowerCase()}`;
const UNREADABLE = `Impossible de lire ce fichier. ${KEPT}`;
const UNWRITABLE = `Impossible d'enregistrer ce fichier${NBSP}: rien n'a été exporté.`;

/** Why the native side refused a file, for a list of `limits`. */
export function refusalText(reason, limits) {
  if (limits === null) return UNKNOWN_REFUSAL;
  const refusals = {
    'not-text': "ce n'est pas un fichier texte",
    'not-utf8': "ce texte n'est pas encodé en UTF-8 (ni en UTF-16 marqué comme tel)",
    'bad-utf16': 'ce texte UTF-16 contient des caractères illisibles',
    'too-large': `il est plus grand que la plus longue liste possible (${limitText(limits)})`,
    'too-many-lines': `il a plus de lignes que la liste ne peut tenir de messages (${formatCount(limits.messages)})`,
  };
  const why = refusals[reason];
  return why ? `Fichier refusé${NBSP}: ${why}. ${KEPT}` : UNKNOWN_REFUSAL;
}

// French counts: 0 and 1 take the singular.
function counted(count, singular, plural) {
  return `${formatCount(count)} ${count > 1 ? plural : singular}`;
}

export function importReport(added, skipped) {
  return (
    `Import${NBSP}: ${counted(added, 'message ajouté', 'messages ajoutés')}, ` +
    `${counted(skipped, 'doublon ignoré', 'doublons ignorés')}.`
  );
}

/** « 7 messages exportés. », and what could not be written as it is. */
export function exportReport(count, altered = 0) {
  const report = counted(count, 'message exporté', 'messages exportés');
  if (altered === 0) return `${report}.`;
  const which =
    altered > 1 ? `${formatCount(altered)} d'entre eux contenaient` : "L'un d'eux contenait";
  return `${report}. ${which} des caractères de contrôle, écrits comme des espaces.`;
}

function reason(error) {
  return error instanceof Error ? error.message : String(error);
}

/** Wires the two buttons to the list model `list`. */
export function attachListTransfer(doc, { list }) {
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
      answer = await invoke(COMMANDS.messageFileImport, {});
    } catch (error) {
      console.error('[velumetra] import failed:', reason(error));
      say(UNREADABLE, { refused: true });
      return;
    }
    if (answer.outcome === 'cancelled') return;
    if (answer.outcome === 'refused') {
      say(refusalText(answer.reason, list.room().limits), { refused: true });
      return;
    }
    const result = await list.appendMany(answer.lines);
    if (!result.ok) {
      say(result.refusal, { refused: true });
      return;
    }
    if (result.added === 0 && result.skipped === 0) {
      say(NOTHING_TO_IMPORT);
      return;
    }
    say(importReport(result.added, result.skipped));
  };

  const exportList = async () => {
    // Half of a UTF-16 pair has no UTF-8 form: it goes as U+FFFD, as it already shows.
    // A list's pictures stay out of a text file: only its texts go.
    const texts = list
      .entries()
      .filter((entry) => !entry.image)
      .map((entry) => entry.text.toWellFormed());
    let answer;
    try {
      answer = await invoke(COMMANDS.messageFileExport, { texts });
    } catch (error) {
      console.error('[velumetra] export failed:', reason(error));
      say(UNWRITABLE, { refused: true });
      return;
    }
    if (answer.outcome === 'cancelled') return;
    say(exportReport(texts.length, answer.altered ?? 0));
  };

  const importButton = doc.getElementById('import-list');
  const { limits } = list.room();
  // The limit is told before it is reached.
  if (limits !== null) importButton.title += ` (la liste tient jusqu'à ${limitText(limits)})`;
  importButton.addEventListener('click', once(importList));
  doc.getElementById('export-list').addEventListener('click', once(exportList));
}
