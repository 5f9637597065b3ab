// Flash engine of the overlay window. It holds the Flash settings and the one
// flash timer of the whole application; the control window only publishes
// settings and sends orders as window events.
import { formatClockTime, parseClockTime, withinActiveHours } from '../shared/active_hours.js';
import { hideIsDue } from '../shared/display_frames.js';
import { emitTo, invoke, listen } from '../shared/event.js';
import {
  FLASH_LIMITS,
  FLASH_SETTINGS,
  initialSettings,
  mergedSettings,
  TEST_FLASH_MS,
  withinLimits,
} from '../shared/settings_model.js';
import { HELD_BACK, HELD_BACK_EVENT } from '../shared/held_back.js';
import { createFrameIntervalMeter, tellWhenTheLineMoves } from './frame_rate.js';
import { createScreenPresence } from './screen_presence.js';

// A registration that fails leaves the page deaf to that order, and a copy that does not reach
// another screen's overlay misses that screen once; the control window has no way to act on
// either, so they are not reported.
const ignoreFailure = () => {};

// Bounds too close together (or crossed) still give a short spread, so two
// flashes never fall on a fixed beat.
const minimumSpreadSeconds = 0.1;

// Cell i of the grid sits at column i mod 3 and row i div 3.
const columnPercents = [20, 50, 80];
const rowPercents = [32, 68];

// Where a cell lies on each screen that shows the flash. With one screen the viewport is that
// screen and the cell is a share of it (vw, vh); with every screen, `areas` are the screens as
// the native side laid them out in the overlay (page pixels from its top-left corner), and each
// gets the cell as a share of its own size.
function cellPlaces(index, areas) {
  const column = columnPercents[index % 3];
  const row = rowPercents[Math.floor(index / 3)];
  if (!areas) return [{ left: `${column}vw`, top: `${row}vh` }];
  return areas.map(({ x, y, width, height }) => ({
    left: `${x + (width * column) / 100}px`,
    top: `${y + (height * row) / 100}px`,
  }));
}

// The screens as the native side last said, when they are what the settings ask for.
function chosenAreas(settings, screens) {
  if (settings.screens !== 'all' || screens?.covers !== 'all') return null;
  const areas = Array.isArray(screens.screens) ? screens.screens : [];
  const valid = areas.filter((area) =>
    ['x', 'y', 'width', 'height'].every((key) => Number.isFinite(area?.[key])),
  );
  return valid.length > 0 ? valid : null;
}

// Room left free along each screen edge, wide enough for the glyphs' stroke and shadow, so a
// flash is whole on the screen; the style sheet keeps a text this far from the edges too.
const screenMarginPx = 16;
// The line height the style sheet gives the text, as a share of its size.
const lineHeightShare = 1.2;

// How far a span from `start` to `end` must move to lie within the margins of [0, extent].
function inward(start, end, extent) {
  if (start < screenMarginPx) return screenMarginPx - start;
  if (end > extent - screenMarginPx) return extent - screenMarginPx - end;
  return 0;
}

// The overlays of the other screens, where one overlay cannot span them, as the native side last
// said: each is sent every flash this page shows.
function copyLabels(settings, screens) {
  if (settings.screens !== 'all' || !Array.isArray(screens?.copies)) return [];
  return screens.copies.filter((label) => typeof label === 'string');
}

// A flash another overlay sent, as this page shows it: null when the record is not one. Its look
// is held to what the settings model takes for each of its members.
function readCopy(record) {
  const look = record?.look;
  const valid =
    typeof record?.text === 'string' &&
    record.text.trim() !== '' &&
    Number.isInteger(record.cell) &&
    record.cell >= 0 &&
    record.cell < columnPercents.length * rowPercents.length &&
    Number.isFinite(record.durationMs) &&
    ['fontFamily', 'fontSize', 'color', 'outline'].every((name) =>
      FLASH_SETTINGS[name].accepts(look?.[name]),
    );
  if (!valid) return null;
  return {
    text: record.text,
    cell: record.cell,
    durationMs: withinLimits(record.durationMs, {
      min: FLASH_LIMITS.durationMs.min,
      max: TEST_FLASH_MS,
    }),
    look: {
      fontFamily: look.fontFamily,
      fontSize: withinLimits(look.fontSize, FLASH_LIMITS.fontSize),
      color: look.color,
      outline: look.outline,
    },
  };
}

// What a flash may show of the texts it was sent: each trimmed, the blank ones left out. Worked
// out once per list, not at each flash: the list may hold tens of thousands of texts.
function flashTexts(messages) {
  const texts = [];
  for (const text of messages) {
    const trimmed = text.trim();
    if (trimmed !== '') texts.push(trimmed);
  }
  return texts;
}

function pickAtRandom(list) {
  return list[Math.floor(Math.random() * list.length)];
}

/**
 * `element` shows the flashes; `frameIntervalMeasured(ms, durationMs)` hears the screen's frame
 * interval and the duration the settings view's line speaks of each time a flash has ended and
 * added to its measure; `heldBack(word)` hears why scheduled flashes are held back
 * (`{ reason, resumeAt }`, reason null when they are not), each time that changes.
 */
function createFlashEngine(
  element,
  { frameIntervalMeasured = () => {}, heldBack = () => {}, presence } = {},
) {
  // Until the control window publishes its settings, which it always does before any order, the
  // page holds the initial ones and no text.
  let settings = initialSettings();
  let candidates = [];
  // The screens the overlay covers, as the native side last said ({covers, screens}).
  let screens = null;
  // One element per screen that shows a flash: `element` on the first, copies of it on the others.
  const copies = [element];
  let flashTimer = null;
  // Whether the desktop has a full-screen window in front, and whether the session is locked, as
  // the native side last said.
  let fullScreenInFront = false;
  let screenLocked = false;
  // What the control page was last told; undefined until this page has said anything.
  let toldHeldBack;
  const frameMeter = createFrameIntervalMeter();

  function setFullScreenInFront(inFront) {
    fullScreenInFront = inFront;
    tellHeldBack();
  }

  function setScreenLocked(locked) {
    screenLocked = locked;
    tellHeldBack();
  }

  // Nobody sees a locked screen: the flashes wait for the user to come back.
  function pausedForLockedScreen() {
    return settings.pauseWhenLocked === true && screenLocked;
  }

  // A video, game or presentation in full screen is no place for a flash. The schedule keeps
  // its beat, so flashing comes back by itself when the full-screen window leaves; the skipped
  // flash is announced on the element for whoever watches the page.
  function pausedForFullScreen() {
    return settings.pauseInFullScreen === true && fullScreenInFront;
  }

  // Outside the user's hours the schedule keeps its beat too, and the flash is skipped the same
  // way; the clock is read when the flash is due, so the range needs no timer of its own.
  function outsideActiveHours() {
    return (
      settings.activeHours === true &&
      !withinActiveHours(new Date(), settings.activeFrom, settings.activeUntil)
    );
  }

  function skipReason() {
    if (pausedForLockedScreen()) return HELD_BACK.screenLocked;
    if (pausedForFullScreen()) return HELD_BACK.fullScreen;
    if (outsideActiveHours()) return HELD_BACK.activeHours;
    return null;
  }

  // The control page says why the switch shows « Actif » while nothing flashes, and until when.
  // Told when the reason changes: as the desktop or the settings change, and at each flash due,
  // which is when the clock leaves or enters the range.
  function tellHeldBack() {
    const reason = flashTimer === null ? null : skipReason();
    const word = { reason };
    if (reason === HELD_BACK.activeHours)
      word.resumeAt = formatClockTime(parseClockTime(settings.activeFrom));
    const text = JSON.stringify(word);
    if (text === toldHeldBack) return;
    toldHeldBack = text;
    heldBack(word);
  }

  function setScreens(layout) {
    screens = layout;
    presence.setLeavesScreens(layout?.leavesScreens);
  }

  // As many flash elements as screens, all alike; the first is the page's own.
  function flashElements(count) {
    while (copies.length < count) {
      const copy = element.cloneNode(false);
      copy.removeAttribute('id');
      copy.className = 'flash-copy';
      element.parentNode.append(copy);
      copies.push(copy);
    }
    for (const extra of copies.splice(count)) extra.remove();
    return [...copies];
  }

  // Whatever a record holds, what is used stays within the flash limits and of the kind each
  // member needs (settings_model.js); a member of the wrong kind keeps the value in use.
  function mergeSettings(changes) {
    if (changes === null || typeof changes !== 'object' || Array.isArray(changes)) return;
    settings = mergedSettings(settings, changes);
    // Most records leave the texts out: the list is only gone through when one brings it.
    if (Array.isArray(changes.messages)) {
      candidates = flashTexts(changes.messages.filter((text) => typeof text === 'string'));
    }
    tellHeldBack();
  }

  function stopFlashing() {
    if (flashTimer !== null) {
      clearTimeout(flashTimer);
      flashTimer = null;
    }
    tellHeldBack();
  }

  function startFlashing() {
    if (flashTimer !== null) clearTimeout(flashTimer);
    scheduleNext();
    tellHeldBack();
  }

  function scheduleNext() {
    const spread = Math.max(minimumSpreadSeconds, settings.maxInterval - settings.minInterval);
    const delaySeconds = settings.minInterval + Math.random() * spread;
    flashTimer = setTimeout(() => {
      // A flash that fails must not end the schedule.
      try {
        const reason = skipReason();
        if (reason !== null) {
          element.dispatchEvent(new CustomEvent('flash-paused', { detail: { reason } }));
        } else {
          flashOnce(settings.testMode);
        }
      } finally {
        scheduleNext();
        tellHeldBack();
      }
    }, delaySeconds * 1000);
  }

  function enabledPositions() {
    const cells = [];
    settings.positions.forEach((enabled, index) => {
      if (enabled === true) cells.push(index);
    });
    return cells;
  }

  function flashOnce(testFlag = settings.testMode) {
    const cells = enabledPositions();
    if (candidates.length === 0 || cells.length === 0) return;
    const text = pickAtRandom(candidates);
    const cell = pickAtRandom(cells);
    const durationMs = testFlag ? TEST_FLASH_MS : settings.durationMs;
    const { fontFamily, fontSize, color, outline } = settings;
    const look = { fontFamily, fontSize, color, outline };
    // Sent first, so that the copies start on their screens as close as can be to this one.
    for (const label of copyLabels(settings, screens)) {
      emitTo(label, 'vel-flash-copy', { text, cell, durationMs, look }).catch(ignoreFailure);
    }
    showFlash(text, cell, durationMs, look, chosenAreas(settings, screens));
  }

  // A flash the overlay of another screen shows: here, the same on this page's own screen. Its
  // frames are not reported: the settings view speaks of the overlay's own screen.
  function showCopy(record) {
    const copy = readCopy(record);
    if (!copy) {
      console.error('[velumetra] not a flash to copy:', JSON.stringify(record));
      return;
    }
    showFlash(copy.text, copy.cell, copy.durationMs, copy.look, null, { measured: false });
  }

  // The whole overlay when it shows one screen, in page pixels.
  function wholeViewport() {
    const root = document.documentElement;
    return { x: 0, y: 0, width: root.clientWidth, height: root.clientHeight };
  }

  // The text is centred on its cell where it fits. It wraps on centred lines when wider than its
  // screen's usable width; one taller than the usable height is cut after the last line that
  // fits, with an ellipsis; and the box is then moved inward just enough to lie inside the
  // margins of its own screen (`area`, in page pixels), whichever screen that is.
  function keepInsideScreen(flash, area, fontSize) {
    flash.style.removeProperty('transform');
    flash.style.removeProperty('display');
    flash.style.removeProperty('-webkit-line-clamp');
    flash.style.removeProperty('overflow');
    flash.style.maxWidth = `${Math.max(0, area.width - 2 * screenMarginPx)}px`;
    const usableHeight = area.height - 2 * screenMarginPx;
    if (flash.getBoundingClientRect().height > usableHeight) {
      const lineHeight = lineHeightShare * fontSize;
      flash.style.display = '-webkit-box';
      flash.style.overflow = 'hidden';
      const lines = Math.max(1, Math.floor(usableHeight / lineHeight));
      flash.style.setProperty('-webkit-line-clamp', String(lines));
    }
    const box = flash.getBoundingClientRect();
    const shiftX = inward(box.left - area.x, box.right - area.x, area.width);
    const shiftY = inward(box.top - area.y, box.bottom - area.y, area.height);
    if (shiftX !== 0 || shiftY !== 0) {
      flash.style.transform = `translate(calc(-50% + ${shiftX}px), calc(-50% + ${shiftY}px))`;
    }
  }

  // `areas`: the screens of this overlay, null for its whole viewport.
  function showFlash(text, index, duration, look, areas, { measured = true } = {}) {
    presence.whenOnScreens(() => drawFlash(text, index, duration, look, areas, measured));
  }

  function drawFlash(text, index, duration, look, areas, measured) {
    const places = cellPlaces(index, areas);
    const shown = flashElements(places.length);
    shown.forEach((flash, screen) => {
      flash.textContent = text;
      flash.style.fontFamily = look.fontFamily;
      flash.style.fontSize = `${look.fontSize}px`;
      flash.style.color = look.color;
      flash.style.setProperty('-webkit-text-stroke', `1px ${look.outline}`);
      flash.style.left = places[screen].left;
      flash.style.top = places[screen].top;
      keepInsideScreen(flash, areas ? areas[screen] : wholeViewport(), look.fontSize);
    });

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
        if (hideIsDue(frameTime - firstDrawn, duration)) {
          for (const flash of shown) flash.style.opacity = '0';
          const interval = frameMeter.frameInterval();
          if (measured && interval !== null) {
            // In « Mode test » the settings view's line speaks of the test flash.
            frameIntervalMeasured(
              interval,
              settings.testMode ? TEST_FLASH_MS : settings.durationMs,
            );
          }
          presence.done();
        } else {
          requestAnimationFrame(hideWhenDue);
        }
      };
      requestAnimationFrame(hideWhenDue);
    });
  }

  return {
    mergeSettings,
    startFlashing,
    stopFlashing,
    flashOnce,
    showCopy,
    setFullScreenInFront,
    setScreenLocked,
    setScreens,
    screensWanted: () => settings.screens,
  };
}

// The settings view tells the user how long a flash really stays on this screen. The measure
// goes there when it is first known and when the view's line would read differently (a report
// after every flash of what changed nothing there woke the overlay, the shell and the control page
// for nothing); a lost report goes again after the next flash.
// The word on held-back flashes is a state the shell keeps for the control page; a lost one is
// corrected by the next change.
const engine = createFlashEngine(document.getElementById('flash'), {
  frameIntervalMeasured: tellWhenTheLineMoves((frameIntervalMs) =>
    emitTo('main', 'vel-frame-rate', { frameIntervalMs }),
  ),
  heldBack: (word) => emitTo('main', HELD_BACK_EVENT, word).catch(ignoreFailure),
  presence: createScreenPresence((operation) => invoke(operation)),
});

// The native side sizes the overlay for the screens the settings name; it is asked again only
// when they change (and once per page, since a new page may follow a change it missed). A value
// it refuses is said once in the console and the overlay stays as it is.
let screensAsked = null;
function askForScreens() {
  const wanted = engine.screensWanted();
  if (wanted === screensAsked) return;
  screensAsked = wanted;
  invoke('overlay.cover_screens', { screens: wanted }).catch((error) => {
    console.error('[velumetra] screens not covered:', error?.message ?? String(error));
  });
}

listen('vel-config', ({ payload }) => {
  engine.mergeSettings(payload);
  askForScreens();
}).catch(ignoreFailure);
listen('vel-start', () => engine.startFlashing()).catch(ignoreFailure);
listen('vel-stop', () => engine.stopFlashing()).catch(ignoreFailure);
listen('vel-flash-now', () => engine.flashOnce(true)).catch(ignoreFailure);
listen('vel-full-screen', ({ payload }) =>
  engine.setFullScreenInFront(payload?.fullScreen === true),
).catch(ignoreFailure);
listen('vel-screen-locked', ({ payload }) =>
  engine.setScreenLocked(payload?.locked === true),
).catch(ignoreFailure);
listen('vel-screens', ({ payload }) => engine.setScreens(payload)).catch(ignoreFailure);
// Only a copy on another screen is sent these; it never flashes by itself, since the control
// window's settings and orders are addressed to the overlay alone.
listen('vel-flash-copy', ({ payload }) => engine.showCopy(payload)).catch(ignoreFailure);
console.log('[velumetra] overlay ready');
