// A flash on the screen: drawn on every screen that shows it in the same frame, and hidden on
// all of them at the first frame its duration allows. A picture is decoded before that frame,
// so the first frame that shows it shows it whole.
import { framesOnScreen, hideIsDue } from '../shared/display_frames.js';
import {
  cellPlaces,
  keepImageInsideScreen,
  keepTextInsideScreen,
  wholeViewport,
} from './flash_places.js';
import { createFlashElements } from './screen_copies.js';

/** Where the overlay finds a kept picture by its content name. */
export function imageAddress(name) {
  return `/images/${name}`;
}

// One decoded picture for each screen that shows it: an element can stand in one place only.
async function decodedPictures(message, count) {
  const pictures = [];
  for (let screen = 0; screen < count; screen += 1) {
    const element = new Image();
    element.alt = '';
    element.decoding = 'sync';
    element.draggable = false;
    element.style.display = 'block';
    element.src = imageAddress(message.image);
    pictures.push({ element, width: message.width, height: message.height });
  }
  await Promise.all(pictures.map(({ element }) => element.decode()));
  return pictures;
}

function drawText(flash, text, area, look) {
  flash.textContent = text;
  flash.style.fontFamily = look.fontFamily;
  flash.style.fontSize = `${look.fontSize}px`;
  flash.style.color = look.color;
  flash.style.setProperty('-webkit-text-stroke', `1px ${look.outline}`);
  keepTextInsideScreen(flash, area, look.fontSize);
}

function drawPicture(flash, picture, area, look) {
  flash.replaceChildren(picture.element);
  keepImageInsideScreen(flash, picture, area, look.imageSize);
}

/**
 * `element` shows the flashes; `presence` brings the overlay onto its screens
 * (`screen_presence.js`); `frameMeter` measures the frame interval from the flashes' frames.
 */
export function createFlashDrawing({ element, presence, frameMeter }) {
  const forScreens = createFlashElements(element);

  function draw({ message, cell, durationMs, look, areas }, pictures, whenEnded) {
    const places = cellPlaces(cell, areas);
    const shown = forScreens(places.length);
    shown.forEach((flash, screen) => {
      const area = areas ? areas[screen] : wholeViewport();
      flash.style.left = places[screen].left;
      flash.style.top = places[screen].top;
      if (pictures) drawPicture(flash, pictures[screen], area, look);
      else drawText(flash, message.text, area, look);
    });

    // Every screen in the same frames: one frame check shows and hides them all.
    const opacity = String(look.opacity / 100);
    for (const flash of shown) flash.style.opacity = opacity;
    // The display time counts from the first frame that draws the flash, not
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

  // A picture that cannot be shown whole is not shown at all; the schedule goes on.
  function showPicture(flash, whenEnded) {
    const count = flash.areas ? flash.areas.length : 1;
    decodedPictures(flash.message, count).then(
      (pictures) => presence.whenOnScreens(() => draw(flash, pictures, whenEnded)),
      (error) =>
        console.error(
          `[velumetra] picture ${flash.message.image} not shown:`,
          error?.message ?? String(error),
        ),
    );
  }

  return {
    /**
     * Shows `flash` (`{ message, cell, durationMs, look, areas }`, message a text `{ text }` or
     * a picture `{ image, width, height }`, areas null for the whole viewport) once the overlay
     * is on its screens; `whenEnded(report)` hears, once it is hidden, its frames:
     * `{ framesAsked, framesShown, frameInterval }` (null before the frame interval is known).
     */
    show(flash, whenEnded) {
      if (flash.message.image !== undefined) showPicture(flash, whenEnded);
      else presence.whenOnScreens(() => draw(flash, null, whenEnded));
    },
  };
}
