// The list shown, on screen: it draws the list model (message_list.js) and sends it the user's
// intents (switch, edit, delete, add a text or a picture). Nothing here changes an entry: a row
// changes when the model says its change was kept, and a refusal is shown on the list's note.
// The rows themselves are list_rows.js's (only those in view are drawn) and message_row.js's.
import { formatCount } from './french_numbers.js';
import { createListRows } from './list_rows.js';
import { buildRow, pictureName } from './message_row.js';

const NEW_ENTRY_TEXT = 'Nouvelle affirmation';
const EMPTY_LIST_TEXT = 'Aucun message — cliquez «\u00a0Ajouter\u00a0» pour commencer.';

/** Writes the two counters (active entries, blank texts included, and all entries) of the list
 * shown and shows them: until the list has loaded they show nothing. */
export function refreshCounters(doc, list) {
  const { active, total } = list.counts();
  doc.getElementById('count-active').textContent = formatCount(active);
  doc.getElementById('count-total').textContent = formatCount(total);
  doc.getElementById('counts').classList.remove('is-loading');
}

function emptyItem(doc) {
  const item = doc.createElement('li');
  item.className = 'msg-empty';
  item.textContent = EMPTY_LIST_TEXT;
  return item;
}

/**
 * Wires the list. `list` is the model; `askConfirmation(text)` resolves true when the user
 * confirms a deletion; `note.refuse(text)` shows why a change was refused. Returns `drawList`.
 */
export function attachMessagesView(doc, { list, askConfirmation, note }) {
  const listElement = doc.getElementById('msg-list');
  const addButton = doc.getElementById('add-msg');
  const addImageButton = doc.getElementById('add-image');

  const refuseUnless = (result) => {
    if (!result.ok) note.refuse(result.refusal);
    return result.ok;
  };

  // The intents of one entry's row.
  const intentsFor = (entry) => ({
    toggle: () => list.toggle(entry.id).then(refuseUnless),
    edit: (typed) => list.edit(entry.id, typed).then(refuseUnless),
    withdraw: (row) => {
      addButton.focus();
      list.remove(entry.id).then((result) => {
        if (!refuseUnless(result)) row.withdrawn = false;
      });
    },
    askRemoval: async (deleteButton) => {
      const named = entry.image ? pictureName(entry.image) : entry.text;
      if (!(await askConfirmation(named))) {
        if (deleteButton.isConnected) deleteButton.focus();
        return;
      }
      const result = await list.remove(entry.id);
      if (!refuseUnless(result) && deleteButton.isConnected) deleteButton.focus();
    },
  });

  const rows = createListRows(doc, listElement, {
    entries: () => list.entries(),
    buildRow: (entry) => buildRow(doc, entry, intentsFor(entry)),
    emptyItem: () => emptyItem(doc),
    focusOutside: () => addButton.focus(),
  });

  const shownId = () => list.shownList()?.id;
  // The rows of a list switched off are drawn faded: none of them flashes.
  const markListSwitch = () =>
    listElement.classList.toggle('is-list-off', list.shownList()?.active === false);
  list.subscribe((change) => {
    if (change.kind === 'shown' || change.kind === 'lists') markListSwitch();
    if (change.kind === 'shown') rows.restart();
    else if (change.kind === 'lists') return;
    else if (change.list !== shownId()) return;
    else if (change.kind === 'add') rows.scrollToEntry(change.index);
    else if (change.kind === 'remove') rows.takeOut(change);
    else rows.rowOf(change.entry)?.refresh();
  });

  addButton.addEventListener('click', async () => {
    const result = await list.add(NEW_ENTRY_TEXT);
    if (!refuseUnless(result)) return;
    const row = rows.rowOf(result.entry);
    if (!row) return;
    row.startEdit({ added: true });
    // Scrolled once the edit field is in: it makes the item taller than its text did.
    row.item.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  });

  // One dialog at a time: a second click while one is open does nothing.
  let picking = false;
  addImageButton.addEventListener('click', async () => {
    if (picking) return;
    picking = true;
    try {
      const result = await list.addImage();
      if (!refuseUnless(result) || result.entry === null) return;
      rows.rowOf(result.entry)?.textSpan.focus();
    } finally {
      picking = false;
    }
  });

  listElement.addEventListener('scroll', () => rows.draw(), { passive: true });
  // The row that gets the keyboard is scrolled into view; the rows beside it follow at once.
  listElement.addEventListener('focusin', () => rows.draw());
  // A window of another height, or the view shown again after the settings, shows other rows.
  new doc.defaultView.ResizeObserver(() => rows.draw()).observe(listElement);

  /** Draws the rows in view with a staggered entrance, or the empty-list item. */
  function drawList() {
    markListSwitch();
    rows.draw({ entrance: true });
    listElement.removeAttribute('aria-busy');
  }

  return { drawList };
}
