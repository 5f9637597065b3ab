// The last 30 days of the journal in « Réglages »: one bar a day, its height the flashes shown
// that day and, inside it, the part seen whole. The page draws it (SVG); screen readers get the
// summary written under it, which names the same numbers.
import { formatCount } from './french_numbers.js';

const SVG = 'http://www.w3.org/2000/svg';
const NBSP = '\u00a0';
const WIDTH = 300;
const HEIGHT = 80;
const GAP = 2;
// The journal's dates are calendar days: read and written at noon UTC, no time zone moves them.
const dayFormat = new Intl.DateTimeFormat('fr-FR', {
  day: 'numeric',
  month: 'long',
  timeZone: 'UTC',
});
const shortDayFormat = new Intl.DateTimeFormat('fr-FR', {
  day: 'numeric',
  month: 'short',
  timeZone: 'UTC',
});

const asDate = (date) => new Date(`${date}T12:00:00Z`);
const plural = (count) => (count >= 2 ? 's' : '');

/** « 14 mars » for "2025-03-14". */
export function dayName(date, { short = false } = {}) {
  return (short ? shortDayFormat : dayFormat).format(asDate(date));
}

function shownText(shown, whole) {
  return `${formatCount(shown)} montré${plural(shown)}, ${formatCount(whole)} vu${plural(whole)} en entier`;
}

/** What the chart shows, in words: the totals of the days, and the day with the most. */
export function chartSummary(days) {
  const shown = days.reduce((sum, day) => sum + day.shown, 0);
  const whole = days.reduce((sum, day) => sum + day.whole, 0);
  if (shown === 0) return `Aucun message montré ces ${days.length} derniers jours.`;
  const most = days.reduce((best, day) => (day.shown > best.shown ? day : best));
  return (
    `Sur ${days.length} jours${NBSP}: ${formatCount(shown)} message${plural(shown)} ` +
    `montré${plural(shown)}, ${formatCount(whole)} vu${plural(whole)} en entier. ` +
    `Le plus${NBSP}: ${formatCount(most.shown)} le ${dayName(most.date)}.`
  );
}

function svgElement(doc, tag, attributes) {
  const node = doc.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, String(value));
  return node;
}

function bar(doc, day, index, slot, scale) {
  const group = svgElement(doc, 'g', { class: 'journal-day' });
  const title = svgElement(doc, 'title', {});
  title.textContent = `${dayName(day.date)}${NBSP}: ${shownText(day.shown, day.whole)}`;
  const x = index * slot + GAP / 2;
  const width = slot - GAP;
  const shownHeight = day.shown * scale;
  const wholeHeight = day.whole * scale;
  // The whole slot answers the pointer, so an empty day has its tooltip too.
  group.append(
    title,
    svgElement(doc, 'rect', { class: 'journal-slot', x, y: 0, width, height: HEIGHT }),
    svgElement(doc, 'rect', {
      class: 'journal-shown',
      x,
      y: HEIGHT - shownHeight,
      width,
      height: shownHeight,
    }),
    svgElement(doc, 'rect', {
      class: 'journal-whole',
      x,
      y: HEIGHT - wholeHeight,
      width,
      height: wholeHeight,
    }),
  );
  return group;
}

/** Draws `days` (oldest first) into the figure: the bars, the first and last dates, the summary. */
export function drawJournalChart(doc, days) {
  const chart = doc.getElementById('journal-chart');
  const summary = doc.getElementById('journal-summary');
  const svg = svgElement(doc, 'svg', {
    viewBox: `0 0 ${WIDTH} ${HEIGHT}`,
    preserveAspectRatio: 'none',
    role: 'img',
    'aria-labelledby': 'journal-summary',
  });
  const most = Math.max(1, ...days.map((day) => day.shown));
  const slot = WIDTH / Math.max(1, days.length);
  days.forEach((day, index) => svg.append(bar(doc, day, index, slot, HEIGHT / most)));
  svg.append(
    svgElement(doc, 'line', { class: 'journal-base', x1: 0, y1: HEIGHT, x2: WIDTH, y2: HEIGHT }),
  );
  const from = doc.getElementById('journal-from');
  from.textContent = days.length > 0 ? dayName(days[0].date, { short: true }) : '';
  chart.replaceChildren(svg);
  summary.textContent = chartSummary(days);
}
