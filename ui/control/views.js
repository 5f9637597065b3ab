// The page's two views; exactly one is shown.

/** Shows the view named "messages" or "settings" and hides the other. */
export function showView(doc, name) {
  for (const view of doc.querySelectorAll('#app > section.view')) {
    view.classList.toggle('is-active', view.id === `view-${name}`);
  }
}
