// The hours in which scheduled flashes may come. A range is a start and an end on the 24-hour
// clock ("HH:MM"): the start minute is inside, the end minute is not, so 08:00–22:00 flashes from
// 08:00:00 until 21:59:59. An end before the start runs overnight (22:00–06:00), and an equal
// start and end means all day.

const CLOCK_TIME = /^([01]?\d|2[0-3]):([0-5]\d)$/;
const MINUTES_PER_DAY = 24 * 60;

/** Minutes since midnight of an "H:MM" or "HH:MM" text, or null when it is no clock time. */
export function parseClockTime(text) {
  const match = CLOCK_TIME.exec(String(text ?? '').trim());
  if (!match) return null;
  return Number(match[1]) * 60 + Number(match[2]);
}

/** "HH:MM" of minutes since midnight. */
export function formatClockTime(minutes) {
  const within = ((Math.trunc(minutes) % MINUTES_PER_DAY) + MINUTES_PER_DAY) % MINUTES_PER_DAY;
  const hours = String(Math.floor(within / 60)).padStart(2, '0');
  return `${hours}:${String(within % 60).padStart(2, '0')}`;
}

/**
 * Whether local time `date` lies in the range from `start` to `end` ("HH:MM" texts). A range
 * that cannot be read holds nothing back.
 */
export function withinActiveHours(date, start, end) {
  const from = parseClockTime(start);
  const until = parseClockTime(end);
  if (from === null || until === null || from === until) return true;
  const now = date.getHours() * 60 + date.getMinutes();
  return from < until ? now >= from && now < until : now >= from || now < until;
}
