// The delete confirmation: one question at a time, in a modal dialog that holds the keyboard
// while it is open (Tab stays inside, the page behind cannot be reached) and that Escape
// answers like « Annuler ».

/** Wires the dialog; returns `ask(text)`, which shows it and resolves true ("Supprimer") or false. */
export function attachConfirmDialog(doc) {
  const dialog = doc.getElementById('confirm-modal');
  const line = doc.getElementById('confirm-sub');
  const cancel = doc.getElementById('confirm-cancel');
  let pendingAnswer = null;
  let answer = false;

  doc.getElementById('confirm-ok').addEventListener('click', () => {
    answer = true;
    dialog.close();
  });
  cancel.addEventListener('click', () => dialog.close());
  // Every way out ends here: either button, Escape, or a close by the engine itself.
  dialog.addEventListener('close', () => {
    const resolve = pendingAnswer;
    pendingAnswer = null;
    if (resolve) resolve(answer);
  });

  return function ask(text) {
    if (pendingAnswer) return Promise.resolve(false);
    line.textContent = `«\u00a0${text}\u00a0»`;
    answer = false;
    const opened = new Promise((resolve) => {
      pendingAnswer = resolve;
    });
    dialog.showModal();
    // The harmless answer has the focus, so that a hurried Enter deletes nothing.
    cancel.focus();
    return opened;
  };
}
