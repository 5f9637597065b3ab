// The list of affirmations: drawing, toggling, editing in place, deleting and adding.
//
// Each list item keeps a reference to its own entry, so every edit changes the one list in place;
// the caller's change step then counts, saves and publishes it.
import { icon } from './icons.js';
import { createEntry, removeEntryById } from './message_store.js';

const NEW_ENTRY_TEXT = 'Nouvelle affirmation';
const EMPTY_LIST_TEXT = 'Aucun message — cliquez «\u00a0Ajouter\u00a0» pour commencer.';
const ENTRANCE_STEP_MS = 28;
const ENTRANCE_MAX_DELAY_MS = 300;
const REMOVAL_MS = 150;

/** Writes the two counters: active entries (blank texts included) and all entries. */
export function refreshCounters(doc, entries) {
  doc.getElementById('count-active').textContent = String(entries.filter((e) => e.active).length);
  doc.getElementById('count-total').textContent = String(entries.length);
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

  const showEmptyItemIfNeeded = () => {
    if (entries.length === 0 && !list.querySelector('.msg-empty')) {
      list.append(element(doc, 'li', 'msg-empty', EMPTY_LIST_TEXT));
    }
  };

  function buildItem(entry) {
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
    let commitEdit = null;

    const showEditButton = (editing) => {
      editButton.replaceChildren(icon(editing ? 'check' : 'pencil'));
      editButton.classList.toggle('confirm', editing);
      editButton.title = editing ? 'Confirmer' : 'Modifier';
      editButton.setAttribute('aria-label', editButton.title);
    };

    const startEdit = () => {
      if (commitEdit) return;
      item.classList.add('editing');
      showEditButton(true);
      const field = element(doc, 'input', 'msg-edit');
      field.type = 'text';
      field.setAttribute('aria-label', 'Modifier le message');
      field.value = entry.text;
      textSpan.replaceWith(field);

      let committed = false;
      const commit = () => {
        // Enter, Escape, the confirm button and the blur that follows can all fire for one edit.
        if (committed) return;
        committed = true;
        const typed = field.value.trim();
        if (typed !== '') entry.text = typed;
        const hadFocus = doc.activeElement === field;
        textSpan = textSwitch(doc, entry);
        field.replaceWith(textSpan);
        // Enter or Escape in the field leaves the keyboard where the edit was.
        if (hadFocus) textSpan.focus();
        item.classList.remove('editing');
        showEditButton(false);
        commitEdit = null;
        runChangeStep();
      };
      commitEdit = commit;
      field.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          commit();
        } else if (event.key === 'Escape') {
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
      removeEntryById(entries, entry.id);
      // The button goes with its item: the keyboard goes on to the next item, or else the one
      // before, or else « Ajouter ».
      const neighbour = item.nextElementSibling ?? item.previousElementSibling;
      const next = neighbour?.querySelector('.msg-text') ?? doc.getElementById('add-msg');
      next.focus();
      // The entrance animation fills forwards and would hold the item visible over the fade, so it
      // goes first, and its end state is taken as the fade's starting point.
      item.style.animation = 'none';
      doc.defaultView.getComputedStyle(item).opacity;
      item.style.transition = 'opacity 0.15s ease, transform 0.15s ease';
      item.style.opacity = '0';
      item.style.transform = 'translateX(-10px)';
      setTimeout(() => {
        item.remove();
        showEmptyItemIfNeeded();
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
      if (commitEdit) event.preventDefault();
    });
    editButton.addEventListener('click', (event) => {
      event.stopPropagation();
      if (commitEdit) commitEdit();
      else startEdit();
    });
    deleteButton.addEventListener('click', (event) => {
      event.stopPropagation();
      removeItem();
    });
    return { item, startEdit };
  }

  doc.getElementById('add-msg').addEventListener('click', () => {
    const entry = createEntry(NEW_ENTRY_TEXT);
    entries.push(entry);
    if (list.querySelector('.msg-empty')) list.replaceChildren();
    const { item, startEdit } = buildItem(entry);
    list.append(item);
    runChangeStep();
    startEdit();
    // Scrolled once the edit field is in: it makes the item taller than its text did.
    item.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  });

  /** Draws every entry with a staggered entrance, or the empty-list item. */
  function drawList() {
    list.replaceChildren();
    showEmptyItemIfNeeded();
    entries.forEach((entry, index) => {
      const { item } = buildItem(entry);
      const delay = Math.min(index * ENTRANCE_STEP_MS, ENTRANCE_MAX_DELAY_MS);
      item.style.animation = `viewIn 0.34s cubic-bezier(.22,1,.36,1) ${delay}ms both`;
      list.append(item);
    });
  }

  /** Puts new entries at the end of the list, as "Ajouter" does but without an edit, then one change step. */
  function appendEntries(newEntries) {
    if (newEntries.length === 0) return;
    if (list.querySelector('.msg-empty')) list.replaceChildren();
    const items = newEntries.map((entry) => {
      entries.push(entry);
      const { item } = buildItem(entry);
      list.append(item);
      return item;
    });
    runChangeStep();
    items[0].scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  return { drawList, appendEntries };
}
