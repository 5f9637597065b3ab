// The rows of the list shown: only those in view (and a few on each side, visible_rows.js) are
// in the document; the space of the others is kept above and below them, so the list scrolls as
// if every row were there. Rows are built by the caller (message_row.js) and kept by entry: the
// model keeps each entry's object for its whole life.
import { rowsToDraw, scrollToShow } from './visible_rows.js';

const ENTRANCE_STEP_MS = 28;
const ENTRANCE_MAX_DELAY_MS = 300;
const REMOVAL_MS = 150;
// A row's height until one has been measured (the style sheet's, at the default text size).
const ASSUMED_ROW_PX = 53;

/**
 * Draws `entries()` into `listElement` with `buildRow(entry)` → { item, commitEdit, withdrawn };
 * `emptyItem()` is the item shown for an empty list; `focusOutside()` takes the keyboard when the
 * last row with it goes.
 */
export function createListRows(doc, listElement, { entries, buildRow, emptyItem, focusOutside }) {
  // The drawn rows, by entry; a row leaving by its fade is no longer among them.
  const rows = new Map();
  const leaving = new Set();
  let rowHeight = null;

  const viewHeight = () => listElement.clientHeight;
  const heightOfRow = () => rowHeight ?? ASSUMED_ROW_PX;

  // A row that goes out of the document ends its edit as leaving the field would; the keyboard
  // it had stays in the list, from where Tab goes on to the rows in view.
  function dropRow(entry, row) {
    if (row.commitEdit) row.commitEdit();
    const hadFocus = row.item.contains(doc.activeElement);
    row.item.remove();
    rows.delete(entry);
    if (hadFocus) listElement.focus({ preventScroll: true });
  }

  function showEmptyItem() {
    for (const [entry, row] of rows) dropRow(entry, row);
    if (!listElement.querySelector('.msg-empty')) listElement.append(emptyItem());
    listElement.style.removeProperty('--room-above');
    listElement.style.removeProperty('--room-below');
  }

  // Rows are drawn without an edit field, whose row is taller.
  function measureRowHeight() {
    const row = [...rows.values()].find(({ item }) => !item.classList.contains('editing'));
    const measured = row?.item.getBoundingClientRect().height;
    if (!measured || Math.abs(measured - heightOfRow()) < 0.5) return false;
    rowHeight = measured;
    return true;
  }

  function enter(row, offset) {
    const delay = Math.min(offset * ENTRANCE_STEP_MS, ENTRANCE_MAX_DELAY_MS);
    row.item.style.animation = `viewIn 0.34s cubic-bezier(.22,1,.36,1) ${delay}ms both`;
  }

  // Screen readers count the rows of the whole list, not those in the document.
  function place(row, index, count) {
    row.item.setAttribute('aria-posinset', String(index + 1));
    row.item.setAttribute('aria-setsize', String(count));
    row.item.toggleAttribute('data-last', index === count - 1);
  }

  /** Puts in the document the rows the view shows and those beside them, and only those. */
  function draw({ entrance = false } = {}) {
    // A hidden list (the settings in view) has no rows in view; it is drawn again once shown.
    if (listElement.getClientRects().length === 0) return;
    const all = entries();
    if (all.length === 0) {
      // The empty-list text waits for the last row's fade.
      if (leaving.size === 0) showEmptyItem();
      return;
    }
    listElement.querySelector('.msg-empty')?.remove();
    const height = heightOfRow();
    const { first, last } = rowsToDraw({
      count: all.length,
      rowHeight: height,
      scrollTop: listElement.scrollTop,
      viewHeight: viewHeight(),
    });
    const wanted = all.slice(first, last);
    const kept = new Set(wanted);
    for (const [entry, row] of rows) if (!kept.has(entry)) dropRow(entry, row);

    let cursor = listElement.firstElementChild;
    const skipLeaving = () => {
      while (cursor && leaving.has(cursor)) cursor = cursor.nextElementSibling;
    };
    wanted.forEach((entry, offset) => {
      let row = rows.get(entry);
      if (!row) {
        row = buildRow(entry);
        rows.set(entry, row);
        if (entrance) enter(row, offset);
      }
      place(row, first + offset, all.length);
      skipLeaving();
      if (row.item === cursor) cursor = cursor.nextElementSibling;
      else listElement.insertBefore(row.item, cursor);
    });
    listElement.style.setProperty('--room-above', `${first * height}px`);
    listElement.style.setProperty('--room-below', `${(all.length - last) * height}px`);
    if (measureRowHeight()) draw();
  }

  /** Scrolls as little as brings entry `index` into view, its row drawn; answers the row. */
  function scrollToEntry(index) {
    draw();
    listElement.scrollTop = scrollToShow({
      index,
      rowHeight: heightOfRow(),
      scrollTop: listElement.scrollTop,
      viewHeight: viewHeight(),
    });
    draw();
    return rows.get(entries()[index]);
  }

  // The keyboard goes on to the next row, or else the one before, or else outside the list.
  function focusAfterRemoval(index) {
    const all = entries();
    const next = rows.get(all[index]) ?? rows.get(all[index - 1]);
    const target = next?.item.querySelector('.msg-text');
    if (target) target.focus();
    else focusOutside();
  }

  // The entrance animation fills forwards and would hold the item visible over the fade, so it
  // goes first, and its end state is taken as the fade's starting point.
  function fadeOut(item) {
    item.style.animation = 'none';
    doc.defaultView.getComputedStyle(item).opacity;
    item.style.transition = 'opacity 0.15s ease, transform 0.15s ease';
    item.style.opacity = '0';
    item.style.transform = 'translateX(-10px)';
    setTimeout(() => {
      leaving.delete(item);
      item.remove();
      draw();
    }, REMOVAL_MS);
  }

  /** The row of a removed entry fades out, the rows after it moving up once it has gone; a row
   * withdrawn (Escape right after « Ajouter ») goes at once. */
  function takeOut({ index, entry }) {
    const row = rows.get(entry);
    rows.delete(entry);
    if (!row) {
      draw();
      return;
    }
    const { item } = row;
    if (row.withdrawn) {
      item.remove();
      draw();
      return;
    }
    const hadFocus = item.contains(doc.activeElement);
    leaving.add(item);
    draw();
    if (hadFocus) focusAfterRemoval(index);
    fadeOut(item);
  }

  /** Every row goes and the list is drawn anew from its top: another list is shown. */
  function restart() {
    for (const [entry, row] of rows) dropRow(entry, row);
    for (const item of leaving) item.remove();
    leaving.clear();
    listElement.scrollTop = 0;
    draw({ entrance: true });
  }

  return { draw, scrollToEntry, takeOut, restart, rowOf: (entry) => rows.get(entry) };
}
