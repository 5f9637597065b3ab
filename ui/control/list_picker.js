// The list picker at the top of the messages view: which list is shown, its own switch (its
// messages flash only while it is on), « Nouvelle liste », « Renommer la liste » (in place: Enter
// or leaving the field keeps the name, Escape cancels) and « Supprimer la liste » (after the
// delete confirmation). It draws the model's lists and sends it intents.
import { formatCount } from './french_numbers.js';
import { LIST_NAME_MAX } from './message_list.js';

const NBSP = '\u00a0';
const NEW_LIST_NAME = 'Nouvelle liste';

/** The name a new list takes: « Nouvelle liste », or « Nouvelle liste 2 »… when it is taken. */
export function freshListName(lists) {
  const taken = new Set(lists.map((list) => list.name));
  if (!taken.has(NEW_LIST_NAME)) return NEW_LIST_NAME;
  let number = 2;
  while (taken.has(`${NEW_LIST_NAME} ${number}`)) number += 1;
  return `${NEW_LIST_NAME} ${number}`;
}

// What the option of a list says: its name, and when it is off, that it is.
function optionText(list) {
  return list.active ? list.name : `${list.name} (désactivée)`;
}

function messagesWord(count) {
  return count > 1 ? `ses ${formatCount(count)} messages` : count === 1 ? 'son message' : null;
}

/** Wires the picker to the model `list`; `askConfirmation(text, detail)` as confirm_dialog.js. */
export function attachListPicker(doc, { list, askConfirmation, note }) {
  const select = doc.getElementById('list-select');
  const nameField = doc.getElementById('list-name');
  const activeSwitch = doc.getElementById('list-active');
  const newButton = doc.getElementById('list-new');
  const renameButton = doc.getElementById('list-rename');
  const deleteButton = doc.getElementById('list-delete');
  nameField.maxLength = LIST_NAME_MAX;
  let renaming = null;

  const refuseUnless = (result) => {
    if (!result.ok) note.refuse(result.refusal);
    return result.ok;
  };

  function draw() {
    const lists = list.lists();
    const shown = list.shownList();
    const options = lists.map((one) => {
      const option = doc.createElement('option');
      option.value = one.id;
      option.textContent = optionText(one);
      return option;
    });
    select.replaceChildren(...options);
    if (shown) select.value = shown.id;
    select.dataset.shown = shown?.id ?? '';
    activeSwitch.setAttribute('aria-checked', String(shown?.active ?? false));
    activeSwitch.title = shown?.active
      ? `Liste active${NBSP}: ses messages peuvent s'afficher`
      : `Liste désactivée${NBSP}: ses messages ne s'affichent pas`;
    deleteButton.disabled = lists.length <= 1;
    deleteButton.title =
      lists.length <= 1 ? 'La dernière liste ne peut pas être supprimée' : 'Supprimer la liste';
  }

  // The name field in place of the picker; `done(name | null)` once it is left.
  function startRename(initial) {
    if (renaming) return;
    nameField.value = initial;
    select.hidden = true;
    nameField.hidden = false;
    let ended = false;
    renaming = (keep) => {
      if (ended) return;
      ended = true;
      renaming = null;
      const typed = nameField.value;
      const hadFocus = doc.activeElement === nameField;
      nameField.hidden = true;
      select.hidden = false;
      if (hadFocus) select.focus();
      const shown = list.shownList();
      if (keep && shown && typed !== shown.name)
        list.renameList(shown.id, typed).then(refuseUnless);
    };
    nameField.focus();
    nameField.select();
  }

  nameField.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      renaming?.(true);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      renaming?.(false);
    }
  });
  nameField.addEventListener('blur', () => renaming?.(true));

  select.addEventListener('change', () => list.show(select.value));
  activeSwitch.addEventListener('click', () => {
    const shown = list.shownList();
    if (shown) list.toggleList(shown.id).then(refuseUnless);
  });
  newButton.addEventListener('click', async () => {
    const result = await list.createList(freshListName(list.lists()));
    if (refuseUnless(result)) startRename(result.list.name);
  });
  renameButton.addEventListener('click', () => {
    const shown = list.shownList();
    if (shown) startRename(shown.name);
  });
  deleteButton.addEventListener('click', async () => {
    const shown = list.shownList();
    if (!shown) return;
    const detail = messagesWord(list.entries().length);
    if (!(await askConfirmation(shown.name, detail ? `et ${detail}` : null))) {
      deleteButton.focus();
      return;
    }
    const result = await list.removeList(shown.id);
    if (refuseUnless(result)) select.focus();
    else deleteButton.focus();
  });

  list.subscribe((change) => {
    if (change.kind === 'lists' || change.kind === 'shown') draw();
  });
  draw();
}
