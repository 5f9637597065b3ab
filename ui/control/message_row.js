// One row of the list: a text or a picture, its switch (a click on the row, or Space or Enter on
// its text), and its buttons (« Modifier » for a text, « Supprimer » for both). A row only sends
// intents; it changes when the model says its change was kept (`refresh`).
import { icon } from './icons.js';
import { startEdit } from './row_edit.js';

/** Where the pages find a kept picture. */
export function pictureSource(image) {
  return `velumetra://app/images/${image.name}`;
}

/** What a screen reader and the confirmation call a picture: « Image 640 × 480 ». */
export function pictureName(image) {
  return `Image ${image.width}\u00a0×\u00a0${image.height}`;
}

function element(doc, tag, className, text) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// The text (or the picture) is the item's switch: a screen reader reads it with its on/off
// state, and Tab stops on it. The item itself stays a plain list item, since it also holds the
// buttons.
function contentSwitch(doc, entry) {
  const content = entry.image
    ? pictureContent(doc, entry.image)
    : element(doc, 'span', 'msg-text', entry.text);
  content.setAttribute('role', 'switch');
  content.setAttribute('aria-checked', String(entry.active));
  content.tabIndex = 0;
  return content;
}

function pictureContent(doc, image) {
  const content = element(doc, 'span', 'msg-text msg-picture');
  content.setAttribute('aria-label', pictureName(image));
  const thumbnail = element(doc, 'img', 'msg-thumb');
  thumbnail.alt = '';
  thumbnail.src = pictureSource(image);
  thumbnail.width = image.width;
  thumbnail.height = image.height;
  thumbnail.decoding = 'async';
  const caption = element(doc, 'span', 'msg-caption', pictureName(image));
  caption.setAttribute('aria-hidden', 'true');
  content.append(thumbnail, caption);
  return content;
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
 * The row of `entry`. `intents`: toggle(), edit(typed), withdraw(), askRemoval(deleteButton)
 * for this entry. Answers { item, textSpan, commitEdit, startEdit, refresh, withdrawn }.
 */
export function buildRow(doc, entry, intents) {
  const item = element(doc, 'li', entry.image ? 'msg msg-image' : 'msg');
  item.classList.toggle('active', entry.active);
  item.dataset.id = entry.id;
  const actions = element(doc, 'div', 'msg-actions');
  const deleteButton = actionButton(doc, 'del', 'Supprimer', 'trash');
  const editButton = entry.image ? null : actionButton(doc, 'edit', 'Modifier', 'pencil');
  actions.append(...(editButton ? [editButton] : []), deleteButton);
  const dot = element(doc, 'span', 'msg-dot');
  dot.setAttribute('aria-hidden', 'true');
  // `withdrawn`: the entry's removal was asked by Escape right after « Ajouter »; its row then
  // goes at once, without the fade of a deletion.
  const row = { item, textSpan: contentSwitch(doc, entry), commitEdit: null, withdrawn: false };
  item.append(dot, row.textSpan, actions);

  // The model kept a change of this entry: the row shows the entry as it now is.
  row.refresh = () => {
    item.classList.toggle('active', entry.active);
    row.textSpan.setAttribute('aria-checked', String(entry.active));
    if (!entry.image && !row.commitEdit && row.textSpan.textContent !== entry.text) {
      row.textSpan.textContent = entry.text;
    }
  };

  const showEditButton = (editing) => {
    editButton.replaceChildren(icon(editing ? 'check' : 'pencil'));
    editButton.classList.toggle('confirm', editing);
    editButton.title = editing ? 'Confirmer' : 'Modifier';
    editButton.setAttribute('aria-label', editButton.title);
  };
  row.startEdit = ({ added = false } = {}) => {
    if (!editButton) return;
    startEdit(doc, row, entry, {
      textSwitch: () => contentSwitch(doc, entry),
      onCommit: (typed) => intents.edit(typed),
      onWithdraw: () => intents.withdraw(row),
      showEditButton,
      added,
    });
  };

  item.addEventListener('click', (event) => {
    if (actions.contains(event.target) || item.classList.contains('editing')) return;
    intents.toggle();
  });
  // Keyboard users reach each item's text with Tab and switch it with Space or Enter.
  item.addEventListener('keydown', (event) => {
    if (event.target !== row.textSpan || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    intents.toggle();
  });
  if (editButton) {
    // While editing, pressing the confirm button must not blur the field: the click commits.
    editButton.addEventListener('mousedown', (event) => {
      if (row.commitEdit) event.preventDefault();
    });
    editButton.addEventListener('click', (event) => {
      event.stopPropagation();
      if (row.commitEdit) row.commitEdit();
      else row.startEdit();
    });
  }
  deleteButton.addEventListener('click', (event) => {
    event.stopPropagation();
    intents.askRemoval(deleteButton);
  });
  return row;
}
