// The list of affirmations on screen: it draws the list model (message_list.js) and sends it the
// user's intents (switch, edit, delete, add). Nothing here changes an entry: an item changes when
// the model says its change was kept, and a refusal is shown on the list's note.
import { icon } from './icons.js';

const NEW_ENTRY_TEXT = 'Nouvelle affirmation';
const EMPTY_LIST_TEXT = 'Aucun message — cliquez «\u00a0Ajouter\u00a0» pour commencer.';
const ENTRANCE_STEP_MS = 28;
const ENTRANCE_MAX_DELAY_MS = 300;
const REMOVAL_MS = 150;

/** Writes the two counters: active entries (blank texts included) and all entries. */
export function refreshCounters(doc, list) {
  const { active, total } = list.counts();
  doc.getElementById('count-active').textContent = String(active);
  doc.getElementById('count-total').textContent = String(total);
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
 * confirms a deletion; `note.refuse(text)` shows why a change was refused. Returns `drawList`.
 */
export function attachMessagesView(doc, { list, askConfirmation, note }) {
  const listElement = doc.getElementById('msg-list');
  // Entry id → its drawn item.
  const drawn = new Map();

  const showEmptyItemIfNeeded = () => {
    if (list.entries().length === 0 && !listElement.querySelector('.msg-empty')) {
      listElement.append(element(doc, 'li', 'msg-empty', EMPTY_LIST_TEXT));
    }
  };

  const refuseUnless = (result) => {
    if (!result.ok) note.refuse(result.refusal);
    return result.ok;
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

    // The model kept a change of this entry: the item shows the entry as it now is.
    const refresh = () => {
      item.classList.toggle('active', entry.active);
      textSpan.setAttribute('aria-checked', String(entry.active));
      if (!commitEdit && textSpan.textContent !== entry.text) textSpan.textContent = entry.text;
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
      const commit = ({ keep = true } = {}) => {
        // Enter, Escape, the confirm button and the blur that follows can all fire for one edit.
        if (committed) return;
        committed = true;
        const typed = field.value;
        const hadFocus = doc.activeElement === field;
        textSpan = textSwitch(doc, entry);
        field.replaceWith(textSpan);
        // Enter or Escape in the field leaves the keyboard where the edit was.
        if (hadFocus) textSpan.focus();
        item.classList.remove('editing');
        showEditButton(false);
        commitEdit = null;
        if (keep && typed !== entry.text) list.edit(entry.id, typed).then(refuseUnless);
      };
      commitEdit = commit;
      field.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          commit();
        } else if (event.key === 'Escape') {
          commit({ keep: false });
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
      if (commitEdit) event.preventDefault();
    });
    editButton.addEventListener('click', (event) => {
      event.stopPropagation();
      if (commitEdit) commitEdit();
      else startEdit();
    });
    deleteButton.addEventListener('click', (event) => {
      event.stopPropagation();
      askRemoval();
    });
    return { item, startEdit, refresh };
  }

  const append = (entry) => {
    const built = buildItem(entry);
    drawn.set(entry.id, built);
    listElement.append(built.item);
    return built;
  };

  // The item of a removed entry fades out; the keyboard goes on to the next item, or else the
  // one before, or else « Ajouter ».
  const takeOut = (entry) => {
    const built = drawn.get(entry.id);
    if (!built) return;
    drawn.delete(entry.id);
    const { item } = built;
    if (item.contains(doc.activeElement)) {
      const neighbour = item.nextElementSibling ?? item.previousElementSibling;
      const next = neighbour?.querySelector('.msg-text') ?? doc.getElementById('add-msg');
      next.focus();
    }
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
    }, REMOVAL_MS);
  };

  list.subscribe((change) => {
    if (change.kind === 'add') {
      if (listElement.querySelector('.msg-empty')) listElement.replaceChildren();
      const items = change.entries.map((entry) => append(entry).item);
      items[0]?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    } else if (change.kind === 'remove') {
      takeOut(change.entry);
    } else {
      drawn.get(change.entry.id)?.refresh();
    }
  });

  doc.getElementById('add-msg').addEventListener('click', async () => {
    const result = await list.add(NEW_ENTRY_TEXT);
    if (!refuseUnless(result)) return;
    const built = drawn.get(result.entry.id);
    built.startEdit();
    // Scrolled once the edit field is in: it makes the item taller than its text did.
    built.item.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  });

  /** Draws every entry with a staggered entrance, or the empty-list item. */
  function drawList() {
    listElement.replaceChildren();
    drawn.clear();
    showEmptyItemIfNeeded();
    list.entries().forEach((entry, index) => {
      const { item } = append(entry);
      const delay = Math.min(index * ENTRANCE_STEP_MS, ENTRANCE_MAX_DELAY_MS);
      item.style.animation = `viewIn 0.34s cubic-bezier(.22,1,.36,1) ${delay}ms both`;
    });
  }

  return { drawList };
}
