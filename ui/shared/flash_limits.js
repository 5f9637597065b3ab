// The limits every flash is held to, whoever sends the settings. A pause of at least a second, a
// display of at most a second and a text no taller than a heading keep a flash from ever turning
// into a strobe or a screen-filling light, which photosensitive people must be spared. The
// control page's number fields carry the same minimum and maximum for their arrows.

export const FLASH_LIMITS = Object.freeze({
  minInterval: Object.freeze({ min: 1, max: 120 }),
  maxInterval: Object.freeze({ min: 1, max: 120 }),
  durationMs: Object.freeze({ min: 5, max: 1000 }),
  fontSize: Object.freeze({ min: 10, max: 120 }),
});

/** How long a flash of « Mode test » stays up, whatever the duration set: long enough to read. */
export const TEST_FLASH_MS = 550;

/** `value` moved into [min, max]. */
export function withinLimits(value, { min, max }) {
  return Math.min(max, Math.max(min, value));
}

function isNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

/**
 * The four numbers of a Flash settings record as they are used: each within its limits, and the
 * longest pause never below the shortest. A member that is not a finite number takes the one of
 * `previous` (whose own numbers are taken as already used).
 */
export function limitedNumbers(record, previous) {
  const numbers = {};
  for (const [name, limits] of Object.entries(FLASH_LIMITS)) {
    numbers[name] = withinLimits(isNumber(record[name]) ? record[name] : previous[name], limits);
  }
  numbers.maxInterval = Math.max(numbers.maxInterval, numbers.minInterval);
  return numbers;
}
