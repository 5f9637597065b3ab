// The overlay's own measure of its screen's frame interval, taken from the timestamps of the
// frame callbacks that show and hide each flash. A busy moment makes the engine miss a frame or
// two, and a coarse page clock rounds each timestamp; so the estimate is the mean of the recent
// intervals that lie near their median, which drops the missed frames and evens out the rounding.
import { displayTimeText } from '../shared/display_frames.js';

// Frame intervals outside these are no display's: a page held back, or a clock that jumped.
const SHORTEST_FRAME_MS = 2; // 500 Hz
const LONGEST_FRAME_MS = 100; // 10 Hz
const RECENT_INTERVALS = 60;
// An interval this far from the median is a missed frame (twice the median) or a late one.
const NEAR_MEDIAN = 0.25;

function median(sorted) {
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

export function createFrameIntervalMeter() {
  const recent = [];

  /** One interval between two consecutive frame callbacks of the same flash. */
  function addInterval(intervalMs) {
    if (!(intervalMs >= SHORTEST_FRAME_MS && intervalMs <= LONGEST_FRAME_MS)) return;
    recent.push(intervalMs);
    if (recent.length > RECENT_INTERVALS) recent.shift();
  }

  /** The screen's frame interval in milliseconds, or null before any interval was seen. */
  function frameInterval() {
    if (recent.length === 0) return null;
    const middle = median([...recent].sort((a, b) => a - b));
    const near = recent.filter((interval) => Math.abs(interval - middle) <= middle * NEAR_MEDIAN);
    return near.reduce((sum, interval) => sum + interval, 0) / near.length;
  }

  return { addInterval, frameInterval };
}

/**
 * `tell(intervalMs)` (answering a promise) for the first measure, then only for a measure with
 * which the settings view's line for the duration in use would read differently; one that could
 * not be told is told again with the next. Answers `(intervalMs, durationMs) => …`.
 */
export function tellWhenTheLineMoves(tell) {
  let told = null;
  return (intervalMs, durationMs) => {
    const line = (interval) => displayTimeText(durationMs, interval);
    if (told !== null && line(told) === line(intervalMs)) return;
    told = intervalMs;
    tell(intervalMs).catch(() => {
      if (told === intervalMs) told = null;
    });
  };
}
