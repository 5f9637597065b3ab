// The lists of affirmations: their entries (texts and pictures), every change made to them, and
// their keeping. One list is shown at a time; what the view changes, counts, imports and exports
// is the list shown, and what the overlay may flash is every active entry of every active list.
//
// A change is kept first and shown after: each one goes to the keeper, and only once it is kept
// does the list change and its listeners hear of it. A change that cannot be kept, or that the
// lists' one limit (all lists together) does not allow, changes nothing and answers why, in
// French, for the view to say. Changes run one at a time in the order asked, each judged on the
// lists the ones before it left.
//
//   const list = createMessageList({ lists, limits, keeper, pictures, shown });  (shown: the id
//                                       of the list to show first; the first list when it is gone)
//   list.lists()                      → [{ id, name, active }], in order
//   list.wholeLists()                 → the lists with their entries (read only)
//   list.shownList()                  → the list shown: { id, name, active }
//   list.show(listId)                 → shows another list
//   list.entries()                    → the entries of the list shown, in order (read only)
//   list.flashable()                  → the active entries of the active lists, in order
//   list.counts()                     → { active, total } of the list shown
//   list.room()                       → { messages, bytes, limits } what may still be added
//   await list.add(text)              → { ok: true, entry } | { ok: false, refusal }
//   await list.addImage()             → { ok: true, entry } (entry null: the user cancelled)
//                                       | { ok: false, refusal }
//   await list.edit(id, text)         → { ok: true, entry } | { ok: false, refusal }
//   await list.toggle(id)             → { ok: true, entry } | { ok: false, refusal }
//   await list.remove(id)             → { ok: true, entry } | { ok: false, refusal }
//   await list.appendMany(texts)      → { ok: true, added, skipped } | { ok: false, refusal }
//   await list.createList(name)       → { ok: true, list } | { ok: false, refusal }  (then shown)
//   await list.renameList(id, name)   → likewise
//   await list.toggleList(id)         → likewise
//   await list.removeList(id)         → likewise (the list before it, or the next, is shown)
//   list.subscribe((change) => …)     → unsubscribe; `change` says what changed (ListChange)
import { formatCount, formatSize } from './french_numbers.js';
import { cleanText, isBlankText, sameTextKey, textCost } from './message_text.js';
import { entryRecord, reasonText } from './kept_data.js';
import { createPictureUse } from './picture_use.js';

/**
 * @typedef {{ name: string, width: number, height: number }} Picture  a kept picture: its
 *   content name, as images.add answered it, and its sides in pixels
 * @typedef {{ id: string, text: string, active: boolean }
 *   | { id: string, image: Picture, active: boolean }} Entry  a text or a picture
 * @typedef {{ id: string, name: string, active: boolean, entries: Entry[] }} List
 * @typedef {{ messages: number, bytes: number, lists?: number }} Limits  the most all lists
 *   together may hold: messages (a picture is one), the size « Exporter… » would write of their
 *   texts (each in UTF-8 and its line end), and lists
 * @typedef {{ change(change: object): Promise<string | null> }} Keeper  keeps one change
 *   (kept_list.hpp's forms) and resolves with null, or with the reason it could not (kept_data.js)
 * @typedef {{ pick(): Promise<object>, forget(keep: string[]): Promise<unknown> }} Pictures
 *   images.add and images.forget (picture_use.js)
 * @typedef {{ kind: 'add', list: string, index: number, entries: Entry[] }
 *   | { kind: 'edit' | 'switch' | 'remove', list: string, index: number, entry: Entry }
 *   | { kind: 'lists' } | { kind: 'shown' }} ListChange  what one kept change did: `index` is
 *   where in its list (for 'remove', where the entry was); 'lists': a list was made, renamed,
 *   switched or removed; 'shown': another list is shown
 * @typedef {{ ok: false, refusal: string }} Refusal  a sentence for the user
 */

const NBSP = '\u00a0';
const KEPT_AS_IT_WAS = 'La liste est restée comme avant.';
const BLANK = `Un message ne peut pas être vide${NBSP}: le texte d'avant est gardé.`;
const MISSING = "Ce message n'est plus dans la liste.";
const LIST_MISSING = "Cette liste n'existe plus.";
const BLANK_NAME = 'Une liste doit avoir un nom.';
const LAST_LIST = `Impossible de supprimer la dernière liste${NBSP}: il en faut au moins une.`;
const PICK_FAILED = "L'image n'a pas pu être ajoutée.";
const PICTURE_TEXT = "Une image n'a pas de texte à modifier.";

/** The name of the first list, and of the one list earlier versions kept. */
export const FIRST_LIST_NAME = 'Mes affirmations';
/** A list's name is at most this many characters. */
export const LIST_NAME_MAX = 60;
// Where the kept limits say nothing of lists.
const DEFAULT_LIST_LIMIT = 100;

export const DEFAULT_MESSAGES = Object.freeze([
  { text: 'Je suis en excellente santé', active: true },
  { text: 'Je rééquilibre mon énergie intérieure', active: true },
  { text: 'Je clarifie ma mission de vie', active: true },
  { text: 'Chaque jour, je vais de mieux en mieux', active: true },
  { text: 'Les pensées positives prennent la première place', active: true },
  { text: "Je mérite ce qu'il y a de meilleur", active: false },
  { text: 'Mon corps se régénère à chaque instant', active: false },
]);

/** How much the lists hold, in words: « 100 000 messages ou 16 Mio de texte ». */
export function limitText(limits) {
  return `${formatCount(limits.messages)} messages ou ${formatSize(limits.bytes)} de texte`;
}

/** A fresh id: a version 4 UUID where the page offers one, otherwise a string of digits. */
export function newId() {
  const crypto = globalThis.crypto;
  if (crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return String(Math.random()).slice(2);
}

/** The entries of a first start, with fresh ids. */
export function defaultEntries() {
  return DEFAULT_MESSAGES.map(({ text, active }) => ({ id: newId(), text, active }));
}

/** The one list of a first start, or of the entries an earlier version kept. */
export function firstList(entries = defaultEntries()) {
  return { id: newId(), name: FIRST_LIST_NAME, active: true, entries };
}

function refused(refusal) {
  return { ok: false, refusal };
}

// What an entry takes of the room: a picture is a message, and no text.
const entryCost = (entry) => (entry.image ? 0 : textCost(entry.text));

function copyEntry(entry) {
  return entry.image
    ? { id: entry.id, image: { ...entry.image }, active: entry.active }
    : { id: entry.id, text: entry.text, active: entry.active };
}

/** A list's name as it is kept: cleaned as a text is, at most LIST_NAME_MAX characters. */
export function cleanListName(name) {
  return [...cleanText(name)].slice(0, LIST_NAME_MAX).join('').trim();
}

/**
 * The lists `lists`, held to `limits`, each change kept through `keeper` before it shows;
 * `pictures` adds and forgets the kept pictures. `unavailable`: when what was kept could not be
 * read, the sentence every change is refused with (the lists shown must not be written over
 * what is kept). `shown`: the id of the list to show first.
 * @param {{ lists: List[], limits: Limits | null, keeper: Keeper, pictures: Pictures,
 *   unavailable?: string | null, shown?: string | null }} options
 */
export function createMessageList({
  lists: initial,
  limits,
  keeper,
  pictures,
  unavailable = null,
  shown: shownAtStart = null,
}) {
  const lists = initial.map((list) => ({ ...list, entries: list.entries.map(copyEntry) }));
  // Every entry, by id, with the list that holds it.
  const owners = new Map();
  for (const list of lists) for (const entry of list.entries) owners.set(entry.id, { entry, list });
  // Each list's count of active entries, so that counting costs the same at any length.
  const actives = new Map(
    lists.map((list) => [list, list.entries.filter((entry) => entry.active).length]),
  );
  const countActive = (list, step) => actives.set(list, (actives.get(list) ?? 0) + step);
  const listeners = new Set();
  let shown = lists.find((list) => list.id === shownAtStart) ?? lists[0] ?? null;
  let total = owners.size;
  let bytes = 0;
  for (const { entry } of owners.values()) bytes += entryCost(entry);
  const use = createPictureUse(pictures, lists);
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
  const fits = (count, cost) => total + count <= limits.messages && bytes + cost <= limits.bytes;

  // Keeps `change`; answers null once kept, or the refusal to show.
  const keep = async (change) => {
    const reason = await keeper.change(change);
    return reason === null ? null : refused(notKept(reason));
  };

  const findList = (id) => lists.find((list) => list.id === id) ?? null;

  // Puts kept `added` at the end of `list`, and says so.
  function putAtEnd(list, added) {
    const index = list.entries.length;
    for (const entry of added) {
      list.entries.push(entry);
      owners.set(entry.id, { entry, list });
      total += 1;
      bytes += entryCost(entry);
      use.added(entry);
    }
    countActive(list, added.filter((entry) => entry.active).length);
    tell({ kind: 'add', list: list.id, index, entries: added });
  }

  // Keeps `entry` at the end of the list shown.
  async function addEntry(entry, whatRefused) {
    const list = shown;
    if (!fits(1, entryCost(entry))) return refused(fullText(whatRefused));
    const notKeptAnswer = await keep({ add: [entryRecord(entry)], list: list.id });
    if (notKeptAnswer) return notKeptAnswer;
    putAtEnd(list, [entry]);
    return { ok: true, entry };
  }

  function add(text) {
    return inTurn(async () => {
      const cleaned = cleanText(text);
      if (isBlankText(cleaned)) return refused('Un message ne peut pas être vide.');
      return addEntry({ id: newId(), text: cleaned, active: true }, 'Message non ajouté');
    });
  }

  // The dialog is open outside the turn: the other changes go on meanwhile.
  async function addImage() {
    if (unavailable !== null) return refused(unavailable);
    if (!fits(1, 0)) return refused(fullText('Image non ajoutée'));
    const answer = await use.pick();
    if (answer === null) return refused(PICK_FAILED);
    if (answer.outcome === 'cancelled') return { ok: true, entry: null };
    if (answer.outcome !== 'added') return refused(answer.message ?? PICK_FAILED);
    const image = { name: answer.id, width: answer.width, height: answer.height };
    const result = await inTurn(() =>
      addEntry({ id: newId(), image, active: true }, 'Image non ajoutée'),
    );
    use.picked(image.name);
    return result;
  }

  function edit(id, text) {
    return inTurn(async () => {
      const owner = owners.get(id);
      if (!owner) return refused(MISSING);
      const { entry, list } = owner;
      if (entry.image) return refused(PICTURE_TEXT);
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
      tell({ kind: 'edit', list: list.id, index: list.entries.indexOf(entry), entry });
      return { ok: true, entry };
    });
  }

  function toggle(id) {
    return inTurn(async () => {
      const owner = owners.get(id);
      if (!owner) return refused(MISSING);
      const { entry, list } = owner;
      const notKeptAnswer = await keep({ switch: id, active: !entry.active });
      if (notKeptAnswer) return notKeptAnswer;
      entry.active = !entry.active;
      countActive(list, entry.active ? 1 : -1);
      tell({ kind: 'switch', list: list.id, index: list.entries.indexOf(entry), entry });
      return { ok: true, entry };
    });
  }

  function remove(id) {
    return inTurn(async () => {
      const owner = owners.get(id);
      if (!owner) return refused(MISSING);
      const { entry, list } = owner;
      const notKeptAnswer = await keep({ remove: id });
      if (notKeptAnswer) return notKeptAnswer;
      const index = list.entries.indexOf(entry);
      list.entries.splice(index, 1);
      owners.delete(id);
      total -= 1;
      bytes -= entryCost(entry);
      if (entry.active) countActive(list, -1);
      use.removed([entry]);
      tell({ kind: 'remove', list: list.id, index, entry });
      return { ok: true, entry };
    });
  }

  // Texts of a file into the list shown: blank lines left out, a text already in that list or
  // earlier in the file skipped and counted, the rest new active entries at the end; all of them
  // or none.
  function appendMany(texts) {
    return inTurn(async () => {
      const list = shown;
      const known = new Set(
        list.entries.filter((entry) => !entry.image).map((entry) => sameTextKey(entry.text)),
      );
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
      if (!fits(added.length, cost)) return refused(overflowText(added.length, cost));
      const notKeptAnswer = await keep({ add: added.map(entryRecord), list: list.id });
      if (notKeptAnswer) return notKeptAnswer;
      putAtEnd(list, added);
      return { ok: true, added: added.length, skipped };
    });
  }

  // Why `count` new messages taking `cost` do not fit, and how many would.
  function overflowText(count, cost) {
    const roomLeft = Math.max(0, limits.messages - total);
    let why;
    if (roomLeft === 0 || bytes >= limits.bytes) {
      why = `la liste est déjà pleine (${limitText(limits)} au plus)`;
    } else if (total + count > limits.messages) {
      const more = roomLeft === 1 ? '1 de plus' : `${formatCount(roomLeft)} de plus`;
      why =
        `avec ce fichier, la liste aurait ${formatCount(total + count)} messages, ` +
        `pour ${formatCount(limits.messages)} au plus (place pour ${more})`;
    } else {
      why =
        `avec ce fichier, la liste aurait ${formatSize(bytes + cost)} de texte, ` +
        `pour ${formatSize(limits.bytes)} au plus`;
    }
    return `Import refusé${NBSP}: ${why}. ${KEPT_AS_IT_WAS}`;
  }

  const listView = (list) => ({ id: list.id, name: list.name, active: list.active });

  function show(id) {
    const list = findList(id);
    if (!list || list === shown) return;
    shown = list;
    tell({ kind: 'shown' });
  }

  // A change to a list itself, kept first; `apply` makes it once kept.
  function changeList(id, change, apply) {
    return inTurn(async () => {
      const list = findList(id);
      if (!list) return refused(LIST_MISSING);
      const notKeptAnswer = await keep(change);
      if (notKeptAnswer) return notKeptAnswer;
      apply(list);
      tell({ kind: 'lists' });
      return { ok: true, list: listView(list) };
    });
  }

  function createList(name) {
    return inTurn(async () => {
      const cleaned = cleanListName(name);
      if (isBlankText(cleaned)) return refused(BLANK_NAME);
      const most = limits?.lists ?? DEFAULT_LIST_LIMIT;
      if (lists.length >= most) {
        return refused(
          `Liste non créée${NBSP}: il y a déjà ${formatCount(most)} listes, le plus possible.`,
        );
      }
      const list = { id: newId(), name: cleaned, active: true, entries: [] };
      const notKeptAnswer = await keep({ newList: list.id, name: list.name, active: list.active });
      if (notKeptAnswer) return notKeptAnswer;
      lists.push(list);
      actives.set(list, 0);
      tell({ kind: 'lists' });
      shown = list;
      tell({ kind: 'shown' });
      return { ok: true, list: listView(list) };
    });
  }

  function renameList(id, name) {
    const cleaned = cleanListName(name);
    if (isBlankText(cleaned)) return Promise.resolve(refused(BLANK_NAME));
    return changeList(id, { renameList: id, name: cleaned }, (list) => {
      list.name = cleaned;
    });
  }

  function toggleList(id) {
    const active = !findList(id)?.active;
    return changeList(id, { switchList: id, active }, (list) => {
      list.active = active;
    });
  }

  function removeList(id) {
    if (lists.length <= 1) return Promise.resolve(refused(LAST_LIST));
    return changeList(id, { removeList: id }, (list) => {
      const at = lists.indexOf(list);
      lists.splice(at, 1);
      for (const entry of list.entries) {
        owners.delete(entry.id);
        bytes -= entryCost(entry);
      }
      total -= list.entries.length;
      actives.delete(list);
      use.removed(list.entries);
      if (shown === list) {
        shown = lists[Math.max(0, at - 1)];
        tell({ kind: 'shown' });
      }
    });
  }

  const shownEntries = () => shown?.entries ?? [];

  return {
    lists: () => lists.map(listView),
    /** The lists with their entries, as kept whole (read only). */
    wholeLists: () => lists,
    shownList: () => (shown ? listView(shown) : null),
    show,
    entries: shownEntries,
    flashable: () =>
      lists.filter((list) => list.active).flatMap((list) => list.entries.filter((e) => e.active)),
    counts: () => ({ active: shown ? actives.get(shown) : 0, total: shownEntries().length }),
    room: () =>
      limits === null
        ? { messages: 0, bytes: 0, limits }
        : {
            messages: Math.max(0, limits.messages - total),
            bytes: Math.max(0, limits.bytes - bytes),
            limits,
          },
    add,
    addImage,
    edit,
    toggle,
    remove,
    appendMany,
    createList,
    renameList,
    toggleList,
    removeList,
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
