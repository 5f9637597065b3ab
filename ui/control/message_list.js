// The list of affirmations: its entries, every change made to them, and their keeping.
//
// A change is kept first and shown after: each one goes to the keeper, and only once it is kept
// does the list change and its listeners hear of it. A change that cannot be kept, or that the
// list's one limit does not allow, changes nothing and answers why, in French, for the view to
// say. Changes run one at a time in the order asked, each judged on the list the ones before it
// left.
//
//   const list = createMessageList({ entries, limits, keeper });
//   list.entries()                    → the entries, in order (read only: change them here)
//   list.counts()                     → { active, total }
//   list.room()                       → { messages, bytes, limits } what may still be added
//   await list.add(text)              → { ok: true, entry } | { ok: false, refusal }
//   await list.edit(id, text)         → { ok: true, entry } | { ok: false, refusal }
//   await list.toggle(id)             → { ok: true, entry } | { ok: false, refusal }
//   await list.remove(id)             → { ok: true, entry } | { ok: false, refusal }
//   await list.appendMany(texts)      → { ok: true, added, skipped } | { ok: false, refusal }
//   list.subscribe((change) => …)     → unsubscribe; `change` says what changed (ListChange)
import { formatCount, formatSize } from './french_numbers.js';
import { cleanText, isBlankText, sameTextKey, textCost } from './message_text.js';
import { entryRecord, reasonText } from './kept_data.js';

/**
 * @typedef {{ id: string, text: string, active: boolean }} Entry
 * @typedef {{ messages: number, bytes: number }} Limits  the most the list may hold: messages,
 *   and the size « Exporter… » would write (each text in UTF-8 and its line end)
 * @typedef {{ change(change: object): Promise<string | null> }} Keeper  keeps one change
 *   ({add}, {edit, text}, {switch, active}, {remove}) and resolves with null, or with the reason
 *   it could not (kept_data.js)
 * @typedef {{ kind: 'add', index: number, entries: Entry[] }
 *   | { kind: 'edit' | 'switch' | 'remove', index: number, entry: Entry }} ListChange
 *   what one kept change did: `index` is where in the list (for 'remove', where the entry was)
 * @typedef {{ ok: false, refusal: string }} Refusal  a sentence for the user
 */

const NBSP = '\u00a0';
const KEPT_AS_IT_WAS = 'La liste est restée comme avant.';
const BLANK = `Un message ne peut pas être vide${NBSP}: le texte d'avant est gardé.`;
const MISSING = "Ce message n'est plus dans la liste.";

export const DEFAULT_MESSAGES = Object.freeze([
  { text: 'Je suis en excellente santé', active: true },
  { text: 'Je rééquilibre mon énergie intérieure', active: true },
  { text: 'Je clarifie ma mission de vie', active: true },
  { text: 'Chaque jour, je vais de mieux en mieux', active: true },
  { text: 'Les pensées positives prennent la première place', active: true },
  { text: "Je mérite ce qu'il y a de meilleur", active: false },
  { text: 'Mon corps se régénère à chaque instant', active: false },
]);

/** How much a list of `limits` holds, in words: « 100 000 messages ou 16 Mio de texte ». */
export function limitText(limits) {
  return `${formatCount(limits.messages)} messages ou ${formatSize(limits.bytes)} de texte`;
}

/** A fresh entry id: a version 4 UUID where the page offers one, otherwise a string of digits. */
export function newId() {
  const crypto = globalThis.crypto;
  if (crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return String(Math.random()).slice(2);
}

/** The list of a first start, with fresh ids. */
export function defaultEntries() {
  return DEFAULT_MESSAGES.map(({ text, active }) => ({ id: newId(), text, active }));
}

function refused(refusal) {
  return { ok: false, refusal };
}

/**
 * The list over `entries`, held to `limits`, each change kept through `keeper` before it shows.
 * `unavailable`: when what was kept could not be read, the sentence every change is refused with
 * (the list shown must not be written over what is kept).
 * @param {{ entries: Entry[], limits: Limits | null, keeper: Keeper, unavailable?: string | null }} options
 */
export function createMessageList({ entries: initial, limits, keeper, unavailable = null }) {
  const entries = initial.map(({ id, text, active }) => ({ id, text, active }));
  const byId = new Map(entries.map((entry) => [entry.id, entry]));
  const listeners = new Set();
  let active = entries.filter((entry) => entry.active).length;
  let bytes = entries.reduce((sum, entry) => sum + textCost(entry.text), 0);
  let turn = Promise.resolve();

  const tell = (change) => {
    for (const listener of [...listeners]) {
      try {
        listener(change);
      } catch (error) {
        console.error('[velumetra] a list view failed on a change:', error);
      }
    }
  };

  // One change at a time: each is judged and kept only once the one before has settled.
  const inTurn = (work) => {
    const run = turn.then(unavailable === null ? work : () => refused(unavailable));
    turn = run.catch(() => {});
    return run;
  };

  const fullText = (what) =>
    `${what}${NBSP}: la liste est pleine (${limitText(limits)} au plus). ` +
    'Supprimez des messages pour en ajouter.';

  // Keeps `change`; answers null once kept, or the refusal to show.
  const keep = async (change) => {
    const reason = await keeper.change(change);
    return reason === null ? null : refused(notKept(reason));
  };

  function add(text) {
    return inTurn(async () => {
      const cleaned = cleanText(text);
      if (isBlankText(cleaned)) return refused('Un message ne peut pas être vide.');
      const cost = textCost(cleaned);
      if (entries.length + 1 > limits.messages || bytes + cost > limits.bytes) {
        return refused(fullText('Message non ajouté'));
      }
      const entry = { id: newId(), text: cleaned, active: true };
      const notKeptAnswer = await keep({ add: [entryRecord(entry)] });
      if (notKeptAnswer) return notKeptAnswer;
      entries.push(entry);
      byId.set(entry.id, entry);
      active += 1;
      bytes += cost;
      tell({ kind: 'add', index: entries.length - 1, entries: [entry] });
      return { ok: true, entry };
    });
  }

  function edit(id, text) {
    return inTurn(async () => {
      const entry = byId.get(id);
      if (!entry) return refused(MISSING);
      const cleaned = cleanText(text);
      if (isBlankText(cleaned)) return refused(BLANK);
      if (cleaned === entry.text) return { ok: true, entry };
      const grown = textCost(cleaned) - textCost(entry.text);
      if (bytes + grown > limits.bytes) {
        return refused(
          `Texte trop long${NBSP}: la liste dépasserait ${limitText(limits)}. Le texte d'avant est gardé.`,
        );
      }
      const notKeptAnswer = await keep({ edit: id, text: cleaned });
      if (notKeptAnswer) return notKeptAnswer;
      entry.text = cleaned;
      bytes += grown;
      tell({ kind: 'edit', index: entries.indexOf(entry), entry });
      return { ok: true, entry };
    });
  }

  function toggle(id) {
    return inTurn(async () => {
      const entry = byId.get(id);
      if (!entry) return refused(MISSING);
      const notKeptAnswer = await keep({ switch: id, active: !entry.active });
      if (notKeptAnswer) return notKeptAnswer;
      entry.active = !entry.active;
      active += entry.active ? 1 : -1;
      tell({ kind: 'switch', index: entries.indexOf(entry), entry });
      return { ok: true, entry };
    });
  }

  function remove(id) {
    return inTurn(async () => {
      const entry = byId.get(id);
      if (!entry) return refused(MISSING);
      const notKeptAnswer = await keep({ remove: id });
      if (notKeptAnswer) return notKeptAnswer;
      const index = entries.indexOf(entry);
      entries.splice(index, 1);
      byId.delete(id);
      if (entry.active) active -= 1;
      bytes -= textCost(entry.text);
      tell({ kind: 'remove', index, entry });
      return { ok: true, entry };
    });
  }

  // Texts of a file: blank lines left out, a text already in the list or earlier in the file
  // skipped and counted, the rest new active entries at the end; all of them or none.
  function appendMany(texts) {
    return inTurn(async () => {
      const known = new Set(entries.map((entry) => sameTextKey(entry.text)));
      const added = [];
      let skipped = 0;
      let cost = 0;
      for (const line of texts) {
        const text = cleanText(line);
        if (isBlankText(text)) continue;
        const key = sameTextKey(text);
        if (known.has(key)) {
          skipped += 1;
          continue;
        }
        known.add(key);
        added.push({ id: newId(), text, active: true });
        cost += textCost(text);
      }
      if (added.length === 0) return { ok: true, added: 0, skipped };
      if (entries.length + added.length > limits.messages || bytes + cost > limits.bytes) {
        return refused(overflowText(added.length, cost));
      }
      const notKeptAnswer = await keep({ add: added.map(entryRecord) });
      if (notKeptAnswer) return notKeptAnswer;
      const index = entries.length;
      for (const entry of added) {
        entries.push(entry);
        byId.set(entry.id, entry);
      }
      active += added.length;
      bytes += cost;
      tell({ kind: 'add', index, entries: added });
      return { ok: true, added: added.length, skipped };
    });
  }

  // Why `count` new messages taking `cost` do not fit, and how many would.
  function overflowText(count, cost) {
    const roomLeft = Math.max(0, limits.messages - entries.length);
    let why;
    if (roomLeft === 0 || bytes >= limits.bytes) {
      why = `la liste est déjà pleine (${limitText(limits)} au plus)`;
    } else if (entries.length + count > limits.messages) {
      const more = roomLeft === 1 ? '1 de plus' : `${formatCount(roomLeft)} de plus`;
      why =
        `avec ce fichier, la liste aurait ${formatCount(entries.length + count)} messages, ` +
        `pour ${formatCount(limits.messages)} au plus (place pour ${more})`;
    } else {
      why =
        `avec ce fichier, la liste aurait ${formatSize(bytes + cost)} de texte, ` +
        `pour ${formatSize(limits.bytes)} au plus`;
    }
    return `Import refusé${NBSP}: ${why}. ${KEPT_AS_IT_WAS}`;
  }

  return {
    entries: () => entries,
    counts: () => ({ active, total: entries.length }),
    room: () =>
      limits === null
        ? { messages: 0, bytes: 0, limits }
        : {
            messages: Math.max(0, limits.messages - entries.length),
            bytes: Math.max(0, limits.bytes - bytes),
            limits,
          },
    add,
    edit,
    toggle,
    remove,
    appendMany,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** « Modification non enregistrée : le disque est plein. La liste est restée comme avant. » */
export function notKept(reason) {
  return `Modification non enregistrée${NBSP}: ${reasonText(reason)}. ${KEPT_AS_IT_WAS}`;
}
