// The list of affirmations: drawing, toggling, editing in place, deleting and adding.
//
// Only the rows in view (and a few on each side, visible_rows.js) are in the document; the space
// of the others is kept above and below them, so the list scrolls as if every row were there. Each
// row keeps a reference to its own entry, so every edit changes the one list in place; the
// caller's change step then counts, saves and publishes it.
import { formatCount } from './french_numbers.js';
import { icon } from './icons.js';
import { createEntry, removeEntryById } from './message_store.js';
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
export function refreshCounters(doc, entries) {
  let active = 0;
  for (const entry of entries) if (entry.active) active += 1;
  doc.getElementById('count-active').textContent = formatCount(active);
  doc.getElementById('count-total').textContent = formatCount(entries.length);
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
 * Wires the list. `askConfirmation(text)` resolves true when the user confirms a deletion;
 * `runChangeStep()` follows every change to the list. Returns `drawList` and `appendEntries`.
 */
export function attachMessagesView(doc, { entries, askConfirmation, runChangeStep }) {
  const list = doc.getElementById('msg-list');
  // The drawn rows, by entry; a row leaving by its fade is no longer among them.
  const rows = new Map();
  const leaving = new Set();
  let rowHeight = null;

  const viewHeight = () => list.clientHeight;
  const heightOfRow = () => rowHeight ?? ASSUMED_ROW_PX;

  // A row that goes out of the document ends its edit as leaving the field would; the keyboard
  // it had stays in the list, from where Tab goes on to the rows in view.
  function dropRow(entry, row) {
    if (row.commitEdit) row.commitEdit();
    const hadFocus = row.item.contains(doc.activeElement);
    row.item.remove();
    rows.delete(entry);
    if (hadFocus) list.focus({ preventScroll: true });
  }

  function showEmptyItem() {
    for (const [entry, row] of rows) dropRow(entry, row);
    if (!list.querySelector('.msg-empty')) list.append(element(doc, 'li', 'msg-empty', EMPTY_LIST_TEXT));
    list.style.removeProperty('--room-above');
    list.style.removeProperty('--room-below');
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
    if (list.getClientRects().length === 0) return;
    if (entries.length === 0) {
      // The empty-list text waits for the last row's fade.
      if (leaving.size === 0) showEmptyItem();
      return;
    }
    list.querySelector('.msg-empty')?.remove();
    const height = heightOfRow();
    const { first, last } = rowsToDraw({
      count: entries.length,
      rowHeight: height,
      scrollTop: list.scrollTop,
      viewHeight: viewHeight(),
    });
    const wanted = entries.slice(first, last);
    const kept = new Set(wanted);
    for (const [entry, row] of rows) if (!kept.has(entry)) dropRow(entry, row);

    let cursor = list.firstElementChild;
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
      else list.insertBefore(row.item, cursor);
    });
    list.style.setProperty('--room-above', `${first * height}px`);
    list.style.setProperty('--room-below', `${(entries.length - last) * height}px`);
    if (measureRowHeight()) draw();
  }

  /** Scrolls as little as brings entry `index` into view, its row drawn. */
  function scrollToEntry(index) {
    draw();
    list.scrollTop = scrollToShow({
      index,
      rowHeight: heightOfRow(),
      scrollTop: list.scrollTop,
      viewHeight: viewHeight(),
    });
    draw();
    return rows.get(entries[index]);
  }

  function focusAfterRemoval(index) {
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
    const row = { item, commitEdit: null, startEdit: null };

    const showEditButton = (editing) => {
      editButton.replaceChildren(icon(editing ? 'check' : 'pencil'));
      editButton.classList.toggle('confirm', editing);
      editButton.title = editing ? 'Confirmer' : 'Modifier';
      editButton.setAttribute('aria-label', editButton.title);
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
      const endEdit = () => {
        // Enter, Escape, the confirm button and the blur that follows can all fire for one edit.
        if (ended) return false;
        ended = true;
        row.commitEdit = null;
        return true;
      };
      const commit = () => {
        if (!endEdit()) return;
        const typed = field.value.trim();
        if (typed !== '') entry.text = typed;
        const hadFocus = doc.activeElement === field;
        textSpan = textSwitch(doc, entry);
        field.replaceWith(textSpan);
        // Enter or Escape in the field leaves the keyboard where the edit was.
        if (hadFocus) textSpan.focus();
        item.classList.remove('editing');
        showEditButton(false);
        runChangeStep();
      };
      // The entry was stored and published when it was added: taking it back out is a change.
      const cancelAdding = () => {
        if (!endEdit()) return;
        removeEntryById(entries, entry.id);
        rows.delete(entry);
        item.remove();
        draw();
        doc.getElementById('add-msg').focus();
        runChangeStep();
      };
      row.commitEdit = commit;
      field.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          commit();
        } else if (event.key === 'Escape') {
          if (added) {
            cancelAdding();
            return;
          }
          field.value = entry.text;
          commit();
        }
      });
      field.addEventListener('blur', commit);
      field.focus();
      field.select();
    };

    const removeItem = async () => {
      if (!(await askConfirmation(entry.text))) {
        if (deleteButton.isConnected) deleteButton.focus();
        return;
      }
      const index = entries.indexOf(entry);
      if (index < 0) return;
      removeEntryById(entries, entry.id);
      rows.delete(entry);
      leaving.add(item);
      // The button goes with its item: the keyboard goes on to the next item, or else the one
      // before, or else « Ajouter ».
      draw();
      focusAfterRemoval(index);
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
        runChangeStep();
      }, REMOVAL_MS);
    };

    const toggle = () => {
      entry.active = !entry.active;
      item.classList.toggle('active', entry.active);
      textSpan.setAttribute('aria-checked', String(entry.active));
      runChangeStep();
    };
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
      removeItem();
    });
    return row;
  }

  doc.getElementById('add-msg').addEventListener('click', () => {
    const entry = createEntry(NEW_ENTRY_TEXT);
    entries.push(entry);
    const row = scrollToEntry(entries.length - 1);
    runChangeStep();
    row.startEdit({ added: true });
    // Scrolled once the edit field is in: it makes the item taller than its text did.
    row.item.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  });

  list.addEventListener('scroll', () => draw(), { passive: true });
  // The row that gets the keyboard is scrolled into view; the rows beside it follow at once.
  list.addEventListener('focusin', () => draw());
  // A window of another height, or the view shown again after the settings, shows other rows.
  new doc.defaultView.ResizeObserver(() => draw()).observe(list);

  /** Draws the rows in view with a staggered entrance, or the empty-list item. */
  function drawList() {
    draw({ entrance: true });
    list.removeAttribute('aria-busy');
  }

  /** Puts new entries at the end of the list, as "Ajouter" does but without an edit, then one change step. */
  function appendEntries(newEntries) {
    if (newEntries.length === 0) return;
    const firstNew = entries.length;
    for (const entry of newEntries) entries.push(entry);
    scrollToEntry(firstNew);
    runChangeStep();
  }

  return { drawList, appendEntries };
}
