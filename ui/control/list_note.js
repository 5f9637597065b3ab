// The line over the list: why a change to the list was refused, and, before the list reaches its
// limit, how much room is left. A refusal stays until the next change the list keeps.
import { formatCount } from './french_numbers.js';
import { limitText } from './message_list.js';

const NBSP = '\u00a0';
// The room is told once less than this share of either limit is left.
const ROOM_WARNING_SHARE = 0.1;

/** The room line for a list, or '' while the list is far from its limit. */
export function roomText(room) {
  const { limits } = room;
  if (limits === null) return '';
  const near =
    room.messages < limits.messages * ROOM_WARNING_SHARE ||
    room.bytes < limits.bytes * ROOM_WARNING_SHARE;
  if (!near) return '';
  if (room.messages === 0 || room.bytes === 0) {
    return `La liste est pleine${NBSP}: ${limitText(limits)} au plus.`;
  }
  const messages = room.messages === 1 ? 'message' : 'messages';
  return (
    `La liste approche de sa limite${NBSP}: place pour ${formatCount(room.messages)} ${messages} de plus ` +
    `(${limitText(limits)} au plus).`
  );
}

/** Wires the note to `list`; answers `refuse(text)`, which shows a refusal, and `say(text)`. */
export function attachListNote(doc, list) {
  const note = doc.getElementById('list-note');
  const show = (text, { refused = false } = {}) => {
    if (note.textContent !== text) note.textContent = text;
    note.classList.toggle('is-refused', refused);
  };
  const showRoom = () => show(roomText(list.room()));
  list.subscribe(showRoom);
  showRoom();
  return {
    refuse: (text) => show(text, { refused: true }),
    say: (text) => show(text),
  };
}
