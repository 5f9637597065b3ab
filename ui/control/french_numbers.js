// Numbers as French writes them: thousands grouped by a narrow no-break space (« 10 005 »), a
// decimal comma; the same in the counters and in every line the page writes.

const NBSP = '\u00a0';
const NNBSP = '\u202f';
const numbers = new Intl.NumberFormat('fr-FR');

/** `count` with its thousands grouped: « 100 000 », whatever space the engine's data groups by. */
export function formatCount(count) {
  return numbers.format(count).replace(/\s/g, NNBSP);
}

/** A size as the page writes it: « 16 Mio », « 2,5 Mio », « 2 Kio », « 900 octets ». */
export function formatSize(bytes) {
  const [unit, size] =
    bytes >= 1024 * 1024
      ? ['Mio', bytes / (1024 * 1024)]
      : bytes >= 1024
        ? ['Kio', bytes / 1024]
        : ['octets', bytes];
  return `${formatCount(Math.round(size * 10) / 10)}${NBSP}${unit}`;
}
