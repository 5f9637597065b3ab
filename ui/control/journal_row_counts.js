// Each row of the list says, small, how many times its message was shown (« 12× », nothing
// before the first time). The messages view calls `decorateRow` for each row it builds; the
// counts then follow the journal for the rows in the document.
import { formatCount } from './french_numbers.js';

/** What a row's count says: a short mark, and its words for screen readers and the tooltip. */
export function rowCount(shown) {
  if (shown === 0) return null;
  return { mark: `${formatCount(shown)}×`, words: `montré ${formatCount(shown)} fois` };
}

function fill(badge, shown) {
  const count = rowCount(shown);
  badge.textContent = count?.mark ?? '';
  if (count) {
    badge.setAttribute('role', 'img');
    badge.setAttribute('aria-label', count.words);
    badge.title = count.words;
  } else {
    badge.removeAttribute('role');
    badge.removeAttribute('aria-label');
    badge.removeAttribute('title');
  }
}

/** Returns `decorateRow(item, entry)`, which gives a row (`li.msg`) its count. */
export function createRowCounts(doc, journal) {
  const list = doc.getElementById('msg-list');
  const badges = () => list.querySelectorAll('li.msg > .msg-shown');

  journal.subscribe((change) => {
    for (const badge of badges()) {
      const id = badge.parentElement.dataset.id;
      if (change.kind === 'flash' && id !== change.id) continue;
      fill(badge, journal.shownOf(id));
    }
  });

  return function decorateRow(item, entry) {
    const badge = doc.createElement('span');
    badge.className = 'msg-shown';
    fill(badge, journal.shownOf(entry.id));
    const actions = item.querySelector('.msg-actions');
    if (actions) item.insertBefore(badge, actions);
    else item.append(badge);
  };
}
