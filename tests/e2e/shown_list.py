"""The messages list as the control page shows it. Only the rows in view are drawn, each telling
its place in the whole list and the list's length; the whole list is read by scrolling it from
top to bottom, as a reader would. `ALL_ITEMS` answers each entry as
[text, active], or [id, text, active] given the argument true."""

ALL_ITEMS = """
const list = document.getElementById('msg-list');
const withIds = arguments[0] === true;
const rows = new Map();
let furthest = 0;
const readDrawn = () => {
  for (const item of list.querySelectorAll(':scope > li.msg')) {
    const text = item.querySelector('.msg-text')?.textContent ?? item.querySelector('.msg-edit').value;
    const row = [text, item.classList.contains('active')];
    const place = Number(item.getAttribute('aria-posinset'));
    rows.set(place, withIds ? [item.dataset.id, ...row] : row);
    furthest = Math.max(furthest, place);
  }
};
// The list draws the rows in view when it hears its scroll; it is told at once, not a frame later.
const scrollTo = (top) => {
  list.scrollTop = top;
  list.dispatchEvent(new Event('scroll'));
};
const was = list.scrollTop;
scrollTo(0);
readDrawn();
// Each step brings to the top of the view the first row not yet drawn.
const rowHeight = () => list.querySelector(':scope > li.msg:not(.editing)')?.getBoundingClientRect().height ?? 0;
while (rowHeight() > 0 && list.scrollTop + list.clientHeight < list.scrollHeight - 1) {
  const from = list.scrollTop;
  scrollTo(Math.max(from + 1, furthest * rowHeight()));
  if (list.scrollTop <= from) break;
  readDrawn();
}
scrollTo(was);
return [...rows].sort(([a], [b]) => a - b).map(([, row]) => row);
"""


def list_size(driven):
    """How many messages the list holds (0 between documents or while the page is too busy to
    answer)."""
    try:
        size = driven.in_page("main", "return document.querySelector('#msg-list li.msg')?.getAttribute('aria-setsize')")
    except (RuntimeError, OSError):  # between documents, or busy past the request's timeout
        return 0
    return int(size) if size else 0
