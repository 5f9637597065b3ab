// Where clicks cannot pass through the overlay (XWayland: its compositor hands it the clicks over
// it whatever its input shape), the native side keeps it off the screens between flashes, and its
// `vel-screens` says so (`leavesScreens`). Each flash then asks for the overlay on its screens
// and waits until the compositor has had time to put it there before it shows; once no flash
// shows any more, the overlay is let go. Elsewhere a flash shows at once.
import { COMMANDS } from '../shared/protocol.js';

// Frames left for the compositor to move the overlay onto its screens before the text is drawn.
const FRAMES_TO_SETTLE = 2;
// Frames the overlay stays after the one that hides the last flash, for the compositor to show
// that one before the overlay leaves: moved off every screen, a window's last frame is shown
// only when it comes back, as a ghost of the flash before (measured with mutter 43: a flash in
// twenty came late and a ghost with it when the overlay left at the next frame, none in forty at
// six).
const FRAMES_TO_LINGER = 6;

function afterFrames(count) {
  return new Promise((resolve) => {
    const step = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
}

// A flash counts its frames from the first one after it is shown: shown from inside a frame's
// callbacks, it would be drawn in that frame, one more than it counts.
function betweenFrames() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** `call(operation)` asks the native side (`invoke` of the page's bridge). */
export function createScreenPresence(call) {
  let leaves = false;
  let showing = 0;

  const complain = (what) => (error) =>
    console.error(`[velumetra] overlay not ${what}:`, error?.message ?? String(error));

  return {
    /**
     * Told once the page knows, and again with every change of screens. A page that replaced one
     * lost in the middle of a flash lets go of the overlay that flash brought.
     */
    setLeavesScreens(value) {
      const learnt = value === true && !leaves;
      leaves = value === true;
      if (learnt && showing === 0) call(COMMANDS.leaveScreens).catch(complain('let go'));
    },
    /**
     * Runs `show` once the overlay is on its screens: at once where it never leaves them. An
     * overlay that could not be brought shows the flash anyway, wherever it is.
     */
    whenOnScreens(show) {
      showing += 1;
      if (!leaves) {
        show();
        return;
      }
      call(COMMANDS.enterScreens)
        .catch(complain('brought onto its screens'))
        .then(() => afterFrames(FRAMES_TO_SETTLE))
        .then(betweenFrames)
        .then(show);
    },
    /**
     * A flash has hidden its text; the last one to end lets the overlay go once the compositor
     * has had time to show that.
     */
    done() {
      showing = Math.max(0, showing - 1);
      if (!leaves || showing > 0) return;
      afterFrames(FRAMES_TO_LINGER).then(() => {
        if (showing === 0) call(COMMANDS.leaveScreens).catch(complain('let go'));
      });
    },
  };
}
