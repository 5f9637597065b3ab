// The list of affirmations on screen: it draws the list model (message_list.js) and sends it the
// user's intents (switch, edit, delete, add). Nothing here changes an entry: a row changes when
// the model says its change was kept, and a refusal is shown on the list's note.
//
// Only the rows in view (and a few on each side, visible_rows.js) are in the document; the space
// of the others is kept above and below them, so the list scrolls as if every row were there.
import { formatCount } from './french_numbers.js';
import { icon } from './icons.js';
import { rowsToDraw, scrollToShow } from './visible_rows.js';

const NEW_ENTRY_TEXT = 'Nouvelle affirmation';
const EMPTY_LIST_TEXT = 'Aucun message — cliquez «\u00a0Ajouter\u00a0» pour commencer.';
const ENTRANCE_STEP_MS = 28;
const ENTRANCE_MAX_DELAY_MS = 300;
const REMOVAL_MS = 150;
// A row's height until one has been measured (the style sheet's, at the default text size).
const ASSUMED_ROW_PX = 53;

/** Writes the two counters (active entries, blank texts included, and all entries) and shows
 * them: until the list has loaded they show nothing. */
export function refreshCounters(doc, list) {
  const { active, total } = list.counts();
  doc.getElementById('count-active').textContent = formatCount(active);
  doc.getElementById('count-total').textContent = formatCount(total);
  doc.getElementById('counts').classList.remove('is-loading');
}

function element(doc, tag, className, text) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// The text is the item's switch: a screen reader reads it with its on/off state, and Tab stops
// on it. The item itself stays a plain list item, since it also holds the two buttons.
function textSwitch(doc, entry) {
  const text = element(doc, 'span', 'msg-text', entry.text);
  text.setAttribute('role', 'switch');
  text.setAttribute('aria-checked', String(entry.active));
  text.tabIndex = 0;
  return text;
}

function actionButton(doc, kind, label, iconName) {
  const button = element(doc, 'button', `act ${kind}`);
  button.type = 'button';
  button.title = label;
  button.setAttribute('aria-label', label);
  button.append(icon(iconName));
  return button;
}

/**
 * Wires the list. `list` is the model; `askConfirmation(text)` resolves true when the user
 * confirms a deletion; `note.refuse(text)` shows why a change was refused; `decorateRow(item,
 * entry)` adds to each row built what others show in it. Returns `drawList`.
 */
export function attachMessagesView(doc, { list, askConfirmation, note, decorateRow = () => {} }) {
  const listElement = doc.getElementById('msg-list');
  // The drawn rows, by entry (the model keeps each entry's object for its whole life); a row
  // leaving by its fade is no longer among them.
  const rows = new Map();
  const leaving = new Set();
  let rowHeight = null;

  const viewHeight = () => listElement.clientHeight;
  const heightOfRow = () => rowHeight ?? ASSUMED_ROW_PX;

  const refuseUnless = (result) => {
    if (!result.ok) note.refuse(result.refusal);
    return result.ok;
  };

  // A row that goes out of the document ends its edit as leaving the field would; the keyboard
  // it had stays in the list, from where Tab goes on to the rows in view.
  function dropRow(entry, row) {
    if (row.commitEdit) row.commitEdit();
    const hadFocus = row.item.contains(doc.activeElement);
    row.item.remove();
    rows.delete(entry);
    if (hadFocus) listElement.focus({ preventScroll: true });
  }

  function showEmptyItem() {
    for (const [entry, row] of rows) dropRow(entry, row);
    if (!listElement.querySelector('.msg-empty'))
      listElement.append(element(doc, 'li', 'msg-empty', EMPTY_LIST_TEXT));
    listElement.style.removeProperty('--room-above');
    listElement.style.removeProperty('--room-below');
  }

  // Rows are drawn without an edit field, whose row is taller.
  function measureRowHeight() {
    const row = [...rows.values()].find(({ item }) => !item.classList.contains('editing'));
    const measured = row?.item.getBoundingClientRect().height;
    if (!measured || Math.abs(measured - heightOfRow()) < 0.5) return false;
    rowHeight = measured;
    return true;
  }

  /** Puts in the document the rows the view shows and those beside them, and only those. */
  function draw({ entrance = false } = {}) {
    // A hidden list (the settings in view) has no rows in view; it is drawn again once shown.
    if (listElement.getClientRects().length === 0) return;
    const entries = list.entries();
    if (entries.length === 0) {
      // The empty-list text waits for the last row's fade.
      if (leaving.size === 0) showEmptyItem();
      return;
    }
    listElement.querySelector('.msg-empty')?.remove();
    const height = heightOfRow();
    const { first, last } = rowsToDraw({
      count: entries.length,
      rowHeight: height,
      scrollTop: listElement.scrollTop,
      viewHeight: viewHeight(),
    });
    const wanted = entries.slice(first, last);
    const kept = new Set(wanted);
    for (const [entry, row] of rows) if (!kept.has(entry)) dropRow(entry, row);

    let cursor = listElement.firstElementChild;
    const skipLeaving = () => {
      while (cursor && leaving.has(cursor)) cursor = cursor.nextElementSibling;
    };
    wanted.forEach((entry, offset) => {
      let row = rows.get(entry);
      if (!row) {
        row = buildRow(entry);
        rows.set(entry, row);
        if (entrance) {
          const delay = Math.min(offset * ENTRANCE_STEP_MS, ENTRANCE_MAX_DELAY_MS);
          row.item.style.animation = `viewIn 0.34s cubic-bezier(.22,1,.36,1) ${delay}ms both`;
        }
      }
      const index = first + offset;
      // Screen readers count the rows of the whole list, not those in the document.
      row.item.setAttribute('aria-posinset', String(index + 1));
      row.item.setAttribute('aria-setsize', String(entries.length));
      row.item.toggleAttribute('data-last', index === entries.length - 1);
      skipLeaving();
      if (row.item === cursor) cursor = cursor.nextElementSibling;
      else listElement.insertBefore(row.item, cursor);
    });
    listElement.style.setProperty('--room-above', `${first * height}px`);
    listElement.style.setProperty('--room-below', `${(entries.length - last) * height}px`);
    if (measureRowHeight()) draw();
  }

  /** Scrolls as little as brings entry `index` into view, its row drawn. */
  function scrollToEntry(index) {
    draw();
    listElement.scrollTop = scrollToShow({
      index,
      rowHeight: heightOfRow(),
      scrollTop: listElement.scrollTop,
      viewHeight: viewHeight(),
    });
    draw();
    return rows.get(list.entries()[index]);
  }

  // The keyboard goes on to the next row, or else the one before, or else « Ajouter ».
  function focusAfterRemoval(index) {
    const entries = list.entries();
    const next = rows.get(entries[index]) ?? rows.get(entries[index - 1]);
    (next?.item.querySelector('.msg-text') ?? doc.getElementById('add-msg')).focus();
  }

  function buildRow(entry) {
    const item = element(doc, 'li', 'msg');
    item.classList.toggle('active', entry.active);
    item.dataset.id = entry.id;
    let textSpan = textSwitch(doc, entry);
    const editButton = actionButton(doc, 'edit', 'Modifier', 'pencil');
    const deleteButton = actionButton(doc, 'del', 'Supprimer', 'trash');
    const actions = element(doc, 'div', 'msg-actions');
    actions.append(editButton, deleteButton);
    const dot = element(doc, 'span', 'msg-dot');
    dot.setAttribute('aria-hidden', 'true');
    item.append(dot, textSpan, actions);
    decorateRow(item, entry);
    // `withdrawn`: the entry's removal was asked by Escape right after « Ajouter »; its row then
    // goes at once, without the fade of a deletion.
    const row = { item, commitEdit: null, startEdit: null, refresh: null, withdrawn: false };

    const showEditButton = (editing) => {
      editButton.replaceChildren(icon(editing ? 'check' : 'pencil'));
      editButton.classList.toggle('confirm', editing);
      editButton.title = editing ? 'Confirmer' : 'Modifier';
      editButton.setAttribute('aria-label', editButton.title);
    };

    // The model kept a change of this entry: the row shows the entry as it now is.
    row.refresh = () => {
      item.classList.toggle('active', entry.active);
      textSpan.setAttribute('aria-checked', String(entry.active));
      if (!row.commitEdit && textSpan.textContent !== entry.text) textSpan.textContent = entry.text;
    };

    // `added`: the entry was just made by « Ajouter », and Escape takes it back out.
    row.startEdit = ({ added = false } = {}) => {
      if (row.commitEdit) return;
      item.classList.add('editing');
      showEditButton(true);
      const field = element(doc, 'input', 'msg-edit');
      field.type = 'text';
      field.setAttribute('aria-label', 'Modifier le message');
      field.value = entry.text;
      textSpan.replaceWith(field);

      let ended = false;
      // Enter, Escape, the confirm button and the blur that follows can all fire for one edit;
      // answers whether this one is the first.
      const endEdit = () => {
        if (ended) return false;
        ended = true;
        row.commitEdit = null;
        const hadFocus = doc.activeElement === field;
        textSpan = textSwitch(doc, entry);
        field.replaceWith(textSpan);
        item.classList.remove('editing');
        showEditButton(false);
        // Enter or Escape in the field leaves the keyboard where the edit was.
        if (hadFocus) textSpan.focus();
        return true;
      };
      const commit = ({ keep = true } = {}) => {
        const typed = field.value;
        if (!endEdit()) return;
        if (keep && typed !== entry.text) list.edit(entry.id, typed).then(refuseUnless);
      };
      // The entry was kept and published when it was added: taking it back out is a removal.
      const withdraw = () => {
        if (!endEdit()) return;
        row.withdrawn = true;
        doc.getElementById('add-msg').focus();
        list.remove(entry.id).then((result) => {
          if (!refuseUnless(result)) row.withdrawn = false;
        });
      };
      row.commitEdit = commit;
      field.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          commit();
        } else if (event.key === 'Escape') {
          if (added) withdraw();
          else commit({ keep: false });
        }
      });
      field.addEventListener('blur', () => commit());
      field.focus();
      field.select();
    };

    const askRemoval = async () => {
      if (!(await askConfirmation(entry.text))) {
        if (deleteButton.isConnected) deleteButton.focus();
        return;
      }
      const result = await list.remove(entry.id);
      if (!refuseUnless(result) && deleteButton.isConnected) deleteButton.focus();
    };

    const toggle = () => list.toggle(entry.id).then(refuseUnless);
    item.addEventListener('click', (event) => {
      if (actions.contains(event.target) || item.classList.contains('editing')) return;
      toggle();
    });
    // Keyboard users reach each item's text with Tab and switch it with Space or Enter.
    item.addEventListener('keydown', (event) => {
      if (event.target !== textSpan || (event.key !== 'Enter' && event.key !== ' ')) return;
      event.preventDefault();
      toggle();
    });
    // While editing, pressing the confirm button must not blur the field: the click commits.
    editButton.addEventListener('mousedown', (event) => {
      if (row.commitEdit) event.preventDefault();
    });
    editButton.addEventListener('click', (event) => {
      event.stopPropagation();
      if (row.commitEdit) row.commitEdit();
      else row.startEdit();
    });
    deleteButton.addEventListener('click', (event) => {
      event.stopPropagation();
      askRemoval();
    });
    return row;
  }

  // The row of a removed entry fades out, the rows after it moving up once it has gone.
  function takeOut({ index, entry }) {
    const row = rows.get(entry);
    rows.delete(entry);
    if (!row) {
      draw();
      return;
    }
    const { item } = row;
    if (row.withdrawn) {
      item.remove();
      draw();
      return;
    }
    const hadFocus = item.contains(doc.activeElement);
    leaving.add(item);
    draw();
    if (hadFocus) focusAfterRemoval(index);
    // The entrance animation fills forwards and would hold the item visible over the fade, so it
    // goes first, and its end state is taken as the fade's starting point.
    item.style.animation = 'none';
    doc.defaultView.getComputedStyle(item).opacity;
    item.style.transition = 'opacity 0.15s ease, transform 0.15s ease';
    item.style.opacity = '0';
    item.style.transform = 'translateX(-10px)';
    setTimeout(() => {
      leaving.delete(item);
      item.remove();
      draw();
    }, REMOVAL_MS);
  }

  list.subscribe((change) => {
    if (change.kind === 'add') scrollToEntry(change.index);
    else if (change.kind === 'remove') takeOut(change);
    else rows.get(change.entry)?.refresh();
  });

  doc.getElementById('add-msg').addEventListener('click', async () => {
    const result = await list.add(NEW_ENTRY_TEXT);
    if (!refuseUnless(result)) return;
    const row = rows.get(result.entry);
    if (!row) return;
    row.startEdit({ added: true });
    // Scrolled once the edit field is in: it makes the item taller than its text did.
    row.item.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  });

  listElement.addEventListener('scroll', () => draw(), { passive: true });
  // The row that gets the keyboard is scrolled into view; the rows beside it follow at once.
  listElement.addEventListener('focusin', () => draw());
  // A window of another height, or the view shown again after the settings, shows other rows.
  new doc.defaultView.ResizeObserver(() => draw()).observe(listElement);

  /** Draws the rows in view with a staggered entrance, or the empty-list item. */
  function drawList() {
    draw({ entrance: true });
    listElement.removeAttribute('aria-busy');
  }

  return { drawList };
}
