// Why a scheduled flash is skipped: a locked screen, a full-screen window in front, the hours.
// The schedule keeps its beat through all three, so flashing comes back by itself; the control
// page hears the reason, and until when, each time it changes.
import { formatClockTime, parseClockTime, withinActiveHours } from '../shared/active_hours.js';
import { HELD_BACK } from '../shared/held_back.js';

/**
 * `settings()` answers the settings in use, `flashing()` whether the schedule runs;
 * `heldBack(word)` hears `{ reason, resumeAt }` (reason null when nothing is held back).
 */
export function createHeldBackWatch({ settings, flashing, heldBack }) {
  // Whether the desktop has a full-screen window in front, and whether the session is locked, as
  // the native side last said.
  let fullScreenInFront = false;
  let screenLocked = false;
  // What the control page was last told; undefined until this page has said anything.
  let toldHeldBack;

  // Nobody sees a locked screen: the flashes wait for the user to come back.
  function pausedForLockedScreen() {
    return settings().pauseWhenLocked === true && screenLocked;
  }

  // A video, game or presentation in full screen is no place for a flash.
  function pausedForFullScreen() {
    return settings().pauseInFullScreen === true && fullScreenInFront;
  }

  // The clock is read when the flash is due, so the range needs no timer of its own.
  function outsideActiveHours() {
    const { activeHours, activeFrom, activeUntil } = settings();
    return activeHours === true && !withinActiveHours(new Date(), activeFrom, activeUntil);
  }

  function skipReason() {
    if (pausedForLockedScreen()) return HELD_BACK.screenLocked;
    if (pausedForFullScreen()) return HELD_BACK.fullScreen;
    if (outsideActiveHours()) return HELD_BACK.activeHours;
    return null;
  }

  // Told when the reason changes: as the desktop or the settings change, and at each flash due,
  // which is when the clock leaves or enters the range.
  function tell() {
    const reason = flashing() ? skipReason() : null;
    const word = { reason };
    if (reason === HELD_BACK.activeHours)
      word.resumeAt = formatClockTime(parseClockTime(settings().activeFrom));
    const text = JSON.stringify(word);
    if (text === toldHeldBack) return;
    toldHeldBack = text;
    heldBack(word);
  }

  return {
    skipReason,
    tell,
    setFullScreenInFront(inFront) {
      fullScreenInFront = inFront;
      tell();
    },
    setScreenLocked(locked) {
      screenLocked = locked;
      tell();
    },
  };
}
