// Counts as French writes them: thousands grouped by a narrow no-break space (« 10 005 »), the
// same in the counters and in every line the page writes.

const numbers = new Intl.NumberFormat('fr-FR');

/** `count` with its thousands grouped. */
export function formatCount(count) {
  return numbers.format(count);
}
