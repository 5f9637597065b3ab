// A flash on the screen: drawn on every screen that shows it in the same frame, and hidden on
// all of them at the first frame its duration allows.
import { framesOnScreen, hideIsDue } from '../shared/display_frames.js';
import { cellPlaces, keepTextInsideScreen, wholeViewport } from './flash_places.js';
import { createFlashElements } from './screen_copies.js';

/**
 * `element` shows the flashes; `presence` brings the overlay onto its screens
 * (`screen_presence.js`); `frameMeter` measures the frame interval from the flashes' frames.
 */
export function createFlashDrawing({ element, presence, frameMeter }) {
  const forScreens = createFlashElements(element);

  function place(flash, text, where, area, look) {
    flash.textContent = text;
    flash.style.fontFamily = look.fontFamily;
    flash.style.fontSize = `${look.fontSize}px`;
    flash.style.color = look.color;
    flash.style.setProperty('-webkit-text-stroke', `1px ${look.outline}`);
    flash.style.left = where.left;
    flash.style.top = where.top;
    keepTextInsideScreen(flash, area, look.fontSize);
  }

  function draw({ text, cell, durationMs, look, areas }, whenEnded) {
    const places = cellPlaces(cell, areas);
    const shown = forScreens(places.length);
    shown.forEach((flash, screen) =>
      place(flash, text, places[screen], areas ? areas[screen] : wholeViewport(), look),
    );

    // Every screen in the same frames: one frame check shows and hides them all.
    for (const flash of shown) flash.style.opacity = '1';
    // The display time counts from the first frame that draws the text, not
    // from the moment it was set: a frame that begins late would otherwise
    // hide a short flash before anything reached the screen. A flash no longer
    // than a frame is therefore drawn in exactly one. Each flash keeps its own
    // check, so a later flash does not extend an earlier one.
    // Each callback also gives the meter one frame interval of this screen.
    requestAnimationFrame((firstDrawn) => {
      let previousFrame = firstDrawn;
      const hideWhenDue = (frameTime) => {
        frameMeter.addInterval(frameTime - previousFrame);
        previousFrame = frameTime;
        if (hideIsDue(frameTime - firstDrawn, durationMs)) {
          for (const flash of shown) flash.style.opacity = '0';
          whenEnded(frameReport(frameTime - firstDrawn, durationMs));
          presence.done();
        } else {
          requestAnimationFrame(hideWhenDue);
        }
      };
      requestAnimationFrame(hideWhenDue);
    });
  }

  // The frames a flash asked for and the frames it stood on the screen, from the first frame
  // that drew it to the one that hid it, at the screen's measured interval.
  function frameReport(elapsedMs, durationMs) {
    const frameInterval = frameMeter.frameInterval();
    if (frameInterval === null) return { framesAsked: null, framesShown: null, frameInterval };
    return {
      framesAsked: framesOnScreen(durationMs, frameInterval),
      framesShown: Math.max(1, Math.round(elapsedMs / frameInterval)),
      frameInterval,
    };
  }

  return {
    /**
     * Shows `flash` (`{ text, cell, durationMs, look, areas }`, areas null for the whole
     * viewport) once the overlay is on its screens; `whenEnded(report)` hears, once it is
     * hidden, its frames: `{ framesAsked, framesShown, frameInterval }` (null before the frame
     * interval is known).
     */
    show(flash, whenEnded) {
      presence.whenOnScreens(() => draw(flash, whenEnded));
    },
  };
}
