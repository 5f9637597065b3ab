// The delete confirmation: one question at a time, in a modal dialog that holds the keyboard
// while it is open (Tab stays inside, the page behind cannot be reached) and that Escape
// answers like « Annuler ».

/**
 * Wires the dialog; returns `ask(text, detail)`, which shows it and resolves true ("Supprimer")
 * or false. `text` is what goes, in guillemets; `detail` (optional) what goes with it.
 */
export function attachConfirmDialog(doc) {
  const dialog = doc.getElementById('confirm-modal');
  const line = doc.getElementById('confirm-sub');
  const cancel = doc.getElementById('confirm-cancel');
  const ok = doc.getElementById('confirm-ok');
  let pendingAnswer = null;

  const finish = (value) => {
    const resolve = pendingAnswer;
    pendingAnswer = null;
    if (resolve) resolve(value);
  };
  // The buttons answer at once, in their own click; Escape (or any other close by the engine)
  // answers no when the dialog has closed.
  ok.addEventListener('click', () => {
    dialog.close();
    finish(true);
  });
  cancel.addEventListener('click', () => {
    dialog.close();
    finish(false);
  });
  dialog.addEventListener('close', () => {
    // The event comes a task later: a question asked meanwhile has the dialog open again.
    if (!dialog.open) finish(false);
  });

  // Tab goes round the two buttons. Left to itself, the engine stops on the dialog element too,
  // or leaves the page, between the last button and the first.
  dialog.addEventListener('keydown', (event) => {
    // With Shift held, the program's engine names the key "Unidentified"; its code is still Tab.
    if (event.key !== 'Tab' && event.code !== 'Tab') return;
    event.preventDefault();
    const buttons = [cancel, ok];
    const at = buttons.indexOf(doc.activeElement);
    const step = event.shiftKey ? -1 : 1;
    const next =
      at === -1
        ? event.shiftKey
          ? ok
          : cancel
        : buttons[(at + step + buttons.length) % buttons.length];
    next.focus();
  });

  return function ask(text, detail = null) {
    if (pendingAnswer) return Promise.resolve(false);
    line.textContent = `«\u00a0${text}\u00a0»${detail ? ` ${detail}` : ''}`;
    const opened = new Promise((resolve) => {
      pendingAnswer = resolve;
    });
    dialog.showModal();
    // The harmless answer has the focus, so that a hurried Enter deletes nothing.
    cancel.focus();
    return opened;
  };
}
