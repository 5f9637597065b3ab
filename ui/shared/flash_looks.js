// Three members of the Flash settings both pages hold alike: the draw order, the flash's
// opacity and the images' size. Each has its kind, its bounds and its initial value here once;
// whoever sends a record, the overlay takes only what these allow.

export const LOOK_MEMBERS = Object.freeze({
  // « Ordre »: « Au hasard » draws each flash on its own; « Sans répétition » deals every
  // active message once a round.
  order: Object.freeze({ choices: Object.freeze(['random', 'no-repeat']), initial: 'random' }),
  // « Opacité », in %: a softer flash, never one that cannot be seen at all.
  opacity: Object.freeze({ min: 10, max: 100, initial: 100 }),
  // « Taille des images », in % of the screen's height.
  imageSize: Object.freeze({ min: 5, max: 90, initial: 25 }),
});

/** The initial values, as a record's members. */
export function initialLooks() {
  return Object.fromEntries(
    Object.entries(LOOK_MEMBERS).map(([name, { initial }]) => [name, initial]),
  );
}

/**
 * The value a member takes from `value`: a choice it offers, or a finite number rounded to a
 * whole one and held to its bounds; anything else answers `fallback`.
 */
export function lookValue(name, value, fallback) {
  const member = LOOK_MEMBERS[name];
  if (member.choices) return member.choices.includes(value) ? value : fallback;
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(member.max, Math.max(member.min, Math.round(value)));
}

/** Whether a kept value is one the member may hold as it is (not merely one it could take). */
export function isLookValue(name, value) {
  return lookValue(name, value, undefined) === value;
}

/** The three members of `record` as used, each from `previous` where `record`'s is unusable. */
export function limitedLooks(record, previous) {
  return Object.fromEntries(
    Object.keys(LOOK_MEMBERS).map((name) => [name, lookValue(name, record[name], previous[name])]),
  );
}
