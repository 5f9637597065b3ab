// How many display frames a flash stays on screen. The overlay hides a flash at the first frame
// whose timestamp is at least its duration past the first frame that drew it; the settings view
// counts frames with the very same rule, so what it tells the user is what the engine does. The
// overlay tells the settings view its measure of the frame interval when the line the view shows
// would read differently.
import { TEST_FLASH_MS } from './settings_model.js';

// Frame timestamps carry rounding error far below a microsecond; a duration that is a whole
// number of frames (550 ms at 60 Hz, 40 ms at 75 Hz) must not gain a frame from it.
const FRAME_TIME_SLACK_MS = 0.001;

/** Whether a flash first drawn `elapsedMs` before this frame has had its `durationMs`. */
export function hideIsDue(elapsedMs, durationMs) {
  return elapsedMs + FRAME_TIME_SLACK_MS >= durationMs;
}

/**
 * The frames that draw a flash of `durationMs` on a screen showing a frame every
 * `frameIntervalMs`: the first frame draws it, and frame k (k ≥ 1) hides it when the rule says so.
 */
export function framesOnScreen(durationMs, frameIntervalMs) {
  if (!(frameIntervalMs > 0) || !Number.isFinite(durationMs)) return 1;
  const due = (frames) => hideIsDue(frames * frameIntervalMs, durationMs);
  // The division lands on the answer or next to it; the rule itself settles the last step.
  let frames = Math.max(1, Math.ceil((durationMs - FRAME_TIME_SLACK_MS) / frameIntervalMs));
  while (frames > 1 && due(frames - 1)) frames -= 1;
  while (!due(frames)) frames += 1;
  return frames;
}

const decimal = (value) => value.toFixed(1).replace('.', ',');

/** « ≈ 16,7 ms à l'écran, 1 image à 60 Hz » for a duration and a frame interval; in test mode
 * the test flash's, said as such. */
export function displayTimeText(durationMs, frameIntervalMs, { testMode = false } = {}) {
  const shown = testMode ? TEST_FLASH_MS : durationMs;
  const frames = framesOnScreen(shown, frameIntervalMs);
  const rate = Math.round(1000 / frameIntervalMs);
  const images = frames === 1 ? 'image' : 'images';
  const line = `≈ ${decimal(frames * frameIntervalMs)} ms à l'écran, ${frames} ${images} à ${rate} Hz`;
  return testMode ? `${line} en mode test` : line;
}
