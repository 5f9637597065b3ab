// The page's side of what is kept between runs (the native `kept_data` service): the lists of
// messages and the settings, in files of the program's own data folder. The page never names a
// path.
//
// Its commands and their answers: `COMMANDS.keptData*` in ui/shared/protocol.js.
//
// 'none' means nothing is kept there yet: a first start, or a list and settings an earlier
// version kept in the page's web storage, which this version then takes over.
import { invoke } from '../shared/event.js';
import { COMMANDS } from '../shared/protocol.js';

// Why a change could not be kept, as the user is told.
const REASONS = {
  full: 'le disque est plein',
  'read-only': 'le dossier des données est en lecture seule',
  denied: "l'accès au dossier des données est refusé",
  failed: "l'enregistrement a échoué",
  unavailable: "ce qui était enregistré n'a pas pu être lu",
};

/** Why something was not kept, in words: « le disque est plein ». */
export function reasonText(reason) {
  return REASONS[reason] ?? REASONS.failed;
}

function reasonOf(answer) {
  return answer?.outcome === 'kept' ? null : (answer?.reason ?? 'failed');
}

// A call that fails (no answer, a broken argument) keeps nothing either.
async function outcome(command, args) {
  try {
    return reasonOf(await invoke(command, args));
  } catch (error) {
    console.error(
      `[velumetra] ${command} failed:`,
      error instanceof Error ? error.message : String(error),
    );
    return 'failed';
  }
}

/** Opens what is kept; rejects when it cannot be read at all. */
export function openKeptData() {
  return invoke(COMMANDS.keptDataOpen, {});
}

/** An entry as it travels: [id, text, active], or [id, {image, width, height}, active]. */
export function entryRecord({ id, text, image, active }) {
  if (!image) return [id, text, active];
  return [id, { image: image.name, width: image.width, height: image.height }, active];
}

/** The entry a record holds, or null for a record of another form. */
export function entryOf(record) {
  if (!Array.isArray(record) || record.length !== 3) return null;
  const [id, content, active] = record;
  if (typeof content === 'string') return { id, text: content, active };
  if (content === null || typeof content !== 'object') return null;
  return {
    id,
    image: { name: content.image, width: content.width, height: content.height },
    active,
  };
}

/** The lists as the kept answer holds them. */
export function listsOf(records) {
  return records.map(({ id, name, active, entries }) => ({
    id,
    name,
    active,
    entries: entries.map(entryOf).filter((entry) => entry !== null),
  }));
}

function listRecord({ id, name, active, entries }) {
  return { id, name, active, entries: entries.map(entryRecord) };
}

/**
 * Keeps the lists' changes. `kept` says whether lists are kept already; until they are, the
 * first change first hands over the whole lists it was made to (`lists()`, read at that moment,
 * each with its entries). Each method resolves with null once the change is kept, or with the
 * reason it was not.
 */
export function createListKeeper({ kept, lists }) {
  let listKept = kept;
  const adoptFirst = async () => {
    if (listKept) return null;
    const reason = await outcome(COMMANDS.keptDataAdoptList, { lists: lists().map(listRecord) });
    // Kept by someone else meanwhile (this page loaded again): the change goes to that list.
    if (reason === null || reason === 'already-kept') listKept = true;
    return reason === 'already-kept' ? null : reason;
  };
  return {
    /** The list as it stands, kept whole (the first list of a new start). */
    adopt: adoptFirst,
    /** One change to the kept list. */
    async change(change) {
      const notAdopted = await adoptFirst();
      if (notAdopted !== null) return notAdopted;
      return outcome(COMMANDS.keptDataChangeList, { change });
    },
  };
}

/** Writes the settings; resolves with null once kept, or with the reason they were not. */
export function keepSettings(settings, { keepCopy = false } = {}) {
  return outcome(COMMANDS.keptDataWriteSettings, { settings, keepCopy });
}
