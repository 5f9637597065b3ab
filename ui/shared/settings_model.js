// The Flash settings record, member by member: its kind, its limits and its initial value, for
// both pages. The control page publishes it and keeps it, the overlay takes it (from whoever
// sends it) and flashes with it; each reads a member through its kind here, so a member is added
// by one line below and a line in the form's binder (ui/control/settings_form.js).
//
// The limits are the safety of every flash: a pause of at least a second, a display of at most a
// second and a text no taller than a heading keep a flash from ever turning into a strobe or a
// screen-filling light, which photosensitive people must be spared. The control page's number
// fields take the same minimum and maximum for their arrows.
import { parseClockTime } from './active_hours.js';

const isBoolean = (value) => typeof value === 'boolean';
const isFiniteNumber = (value) => typeof value === 'number' && Number.isFinite(value);
const COLOUR = /^#[0-9a-f]{6}$/;

// The kinds a member may be. `accepts(value)` says whether a value is one of the kind; `limits`
// of a number say where it is held.
function number(min, max, initial) {
  return Object.freeze({
    kind: 'number',
    initial,
    limits: Object.freeze({ min, max }),
    accepts: isFiniteNumber,
  });
}
// A whole number: what is typed or sent is rounded to one, then held to its limits.
function wholeNumber(min, max, initial) {
  return Object.freeze({ ...number(min, max, initial), whole: true });
}
function boolean(initial) {
  return Object.freeze({ kind: 'boolean', initial, accepts: isBoolean });
}
function choice(values, initial) {
  return Object.freeze({
    kind: 'choice',
    initial,
    values: Object.freeze(values),
    accepts: (value) => values.includes(value),
  });
}
function colour(initial) {
  return Object.freeze({
    kind: 'colour',
    initial,
    accepts: (value) => typeof value === 'string' && COLOUR.test(value),
  });
}
// A time of the 24-hour clock, "HH:MM".
function clockTime(initial) {
  return Object.freeze({
    kind: 'time',
    initial,
    accepts: (value) => typeof value === 'string' && parseClockTime(value) !== null,
  });
}
// One flag per screen position, in the order of the cells.
function flags(initial) {
  return Object.freeze({
    kind: 'flags',
    initial: Object.freeze(initial),
    accepts: (value) =>
      Array.isArray(value) && value.length === initial.length && value.every(isBoolean),
  });
}
function text(initial) {
  return Object.freeze({ kind: 'text', initial, accepts: (value) => typeof value === 'string' });
}

/** Every member of the record, in its sending order. */
export const FLASH_SETTINGS = Object.freeze({
  minInterval: number(1, 120, 8),
  maxInterval: number(1, 120, 12),
  durationMs: number(5, 1000, 12),
  positions: flags([true, false, true, true, false, true]),
  screens: choice(['primary', 'all'], 'primary'),
  fontSize: number(10, 120, 35),
  color: colour('#ffffff'),
  outline: colour('#222222'),
  testMode: boolean(false),
  pauseInFullScreen: boolean(true),
  pauseWhenLocked: boolean(true),
  activeHours: boolean(false),
  activeFrom: clockTime('08:00'),
  activeUntil: clockTime('22:00'),
  // No control sets it: every flash is in this face.
  fontFamily: text('"Times New Roman", serif'),
  // « Ordre »: « Au hasard » draws each flash on its own; « Sans répétition » deals every active
  // message once a round (ui/overlay/draw_order.js).
  order: choice(['random', 'no-repeat'], 'random'),
  // « Opacité », in %, for texts and pictures: a softer flash, never one that cannot be seen.
  opacity: wholeNumber(10, 100, 100),
  // « Taille des images », in % of the screen's height.
  imageSize: wholeNumber(5, 90, 25),
});

/** Settings of the control page kept beside the record but never sent: whether to resume at the
 * next start, whether the messages were flashing, and the id of the list the messages view
 * showed (the first list is shown when it is gone). */
export const PAGE_SETTINGS = Object.freeze({
  resumeAtLaunch: boolean(false),
  running: boolean(false),
  shownList: text(''),
});

/** The number members and their limits. */
export const FLASH_LIMITS = Object.freeze(
  Object.fromEntries(
    Object.entries(FLASH_SETTINGS)
      .filter(([, member]) => member.kind === 'number')
      .map(([name, member]) => [name, member.limits]),
  ),
);

/** How long a flash of « Mode test » stays up, whatever the duration set: long enough to read. */
export const TEST_FLASH_MS = 550;

/** A fresh record of the initial values. */
export function initialSettings() {
  const record = {};
  for (const [name, member] of Object.entries(FLASH_SETTINGS)) {
    record[name] = Array.isArray(member.initial) ? [...member.initial] : member.initial;
  }
  return record;
}

/** `value` moved into [min, max]. */
export function withinLimits(value, { min, max }) {
  return Math.min(max, Math.max(min, value));
}

// A whole member's value is rounded before it is held to its limits: « 55,4 » % is 55 %.
const held = (member, value) =>
  withinLimits(member.whole ? Math.round(value) : value, member.limits);

/**
 * The numbers of a record as they are used: each within its limits (a whole one rounded), and the
 * longest pause never below the shortest. A member that is not a finite number takes the one of
 * `previous` (whose own numbers are taken as already used).
 */
export function limitedNumbers(record, previous) {
  const numbers = {};
  for (const name of Object.keys(FLASH_LIMITS)) {
    numbers[name] = held(
      FLASH_SETTINGS[name],
      isFiniteNumber(record[name]) ? record[name] : previous[name],
    );
  }
  numbers.maxInterval = Math.max(numbers.maxInterval, numbers.minInterval);
  return numbers;
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/**
 * `current` with what `changes` brings, as the overlay takes a record from whoever sends it:
 * numbers held to their limits, and a member of the wrong kind (or missing) keeps its value in
 * `current`. Only the record's own members are taken; anything else in `changes` is left out.
 */
export function mergedSettings(current, changes) {
  if (!isRecord(changes)) return current;
  const merged = {};
  for (const [name, member] of Object.entries(FLASH_SETTINGS)) {
    merged[name] = member.accepts(changes[name]) ? changes[name] : current[name];
  }
  return { ...merged, ...limitedNumbers(merged, current) };
}

const ALL_MEMBERS = Object.freeze({ ...FLASH_SETTINGS, ...PAGE_SETTINGS });

/**
 * Whether `value` may stand for member `name` as the control page keeps it: of its kind, and a
 * number within its limits as a field could have held it (a kept value outside them was not
 * written by this page).
 */
export function isKeptValue(name, value) {
  if (!Object.hasOwn(ALL_MEMBERS, name)) return false;
  const member = ALL_MEMBERS[name];
  if (!member.accepts(value)) return false;
  return member.kind !== 'number' || held(member, value) === value;
}
