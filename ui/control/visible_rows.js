// Which rows of a list are in the document: those in view and a few on each side. A list of any
// length then costs the page the same, and Tab or Shift+Tab always finds the next row already
// there, since the row that has the keyboard is in view.

// Rows drawn above and below those in view.
export const ROWS_BEYOND_VIEW = 6;

/**
 * The rows [first, last) to draw of `count` rows `rowHeight` pixels tall, in a view `viewHeight`
 * pixels tall scrolled `scrollTop` pixels down.
 */
export function rowsToDraw({ count, rowHeight, scrollTop, viewHeight, beyond = ROWS_BEYOND_VIEW }) {
  const top = Math.max(0, scrollTop);
  const firstInView = Math.floor(top / rowHeight);
  const endOfView = Math.ceil((top + Math.max(viewHeight, rowHeight)) / rowHeight);
  const last = Math.min(count, endOfView + beyond);
  // At the end of the list the view holds the last rows whatever the scroll said.
  const first = Math.max(0, Math.min(firstInView, count - (endOfView - firstInView)) - beyond);
  return { first: Math.min(first, last), last };
}

/** The scroll offset that brings row `index` into view, moving the view as little as possible. */
export function scrollToShow({ index, rowHeight, scrollTop, viewHeight }) {
  const top = index * rowHeight;
  const bottom = top + rowHeight;
  if (top < scrollTop) return top;
  if (bottom > scrollTop + viewHeight) return Math.max(0, bottom - viewHeight);
  return scrollTop;
}
