// The delete confirmation: one question at a time, answered only by its two buttons.

/** Wires the dialog; returns `ask(text)`, which shows it and resolves true ("Supprimer") or false. */
export function attachConfirmDialog(doc) {
  const modal = doc.getElementById('confirm-modal');
  const line = doc.getElementById('confirm-sub');
  let pendingAnswer = null;

  const answer = (value) => {
    modal.hidden = true;
    const resolve = pendingAnswer;
    pendingAnswer = null;
    if (resolve) resolve(value);
  };
  doc.getElementById('confirm-cancel').addEventListener('click', () => answer(false));
  doc.getElementById('confirm-ok').addEventListener('click', () => answer(true));

  return function ask(text) {
    // The dialog covers the window, but a keyboard can still reach a delete button behind it:
    // the open question keeps the dialog and the later one is simply declined.
    if (pendingAnswer) return Promise.resolve(false);
    line.textContent = `« ${text} »`;
    modal.hidden = false;
    return new Promise((resolve) => {
      pendingAnswer = resolve;
    });
  };
}
