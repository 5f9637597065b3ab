// A text row's edit in place: the text becomes a field; Enter, the confirm button or leaving the
// field keeps what was typed, Escape cancels (or, for an entry « Ajouter » just made, takes it
// back out). The row's text is drawn again from the entry when the edit ends: the model says
// whether the new text was kept.

/**
 * Starts the edit of `row` (message_row.js) over `entry`. `textSwitch()` makes the row's text
 * anew; `onCommit(typed)` and `onWithdraw()` send the intent; `showEditButton(editing)` turns
 * the row's pencil into its confirm button and back. `added`: the entry was just made.
 */
export function startEdit(
  doc,
  row,
  entry,
  { textSwitch, onCommit, onWithdraw, showEditButton, added },
) {
  if (row.commitEdit) return;
  const { item } = row;
  item.classList.add('editing');
  showEditButton(true);
  const field = doc.createElement('input');
  field.className = 'msg-edit';
  field.type = 'text';
  field.setAttribute('aria-label', 'Modifier le message');
  field.value = entry.text;
  row.textSpan.replaceWith(field);

  let ended = false;
  // Enter, Escape, the confirm button and the blur that follows can all fire for one edit;
  // answers whether this one is the first.
  const endEdit = () => {
    if (ended) return false;
    ended = true;
    row.commitEdit = null;
    const hadFocus = doc.activeElement === field;
    row.textSpan = textSwitch();
    field.replaceWith(row.textSpan);
    item.classList.remove('editing');
    showEditButton(false);
    // Enter or Escape in the field leaves the keyboard where the edit was.
    if (hadFocus) row.textSpan.focus();
    return true;
  };
  const commit = ({ keep = true } = {}) => {
    const typed = field.value;
    if (!endEdit()) return;
    if (keep && typed !== entry.text) onCommit(typed);
  };
  // The entry was kept and published when it was added: taking it back out is a removal.
  const withdraw = () => {
    if (!endEdit()) return;
    row.withdrawn = true;
    onWithdraw();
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
}
