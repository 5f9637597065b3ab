// Flash engine of the overlay window. It holds the Flash settings and the one
// flash timer of the whole application; the control window only publishes
// settings and sends orders as window events.
import { emitTo, invoke, listen } from '../shared/event.js';
import {
  FLASH_LIMITS,
  FLASH_SETTINGS,
  initialSettings,
  limitedNumbers,
  mergedSettings,
  TEST_FLASH_MS,
  withinLimits,
} from '../shared/settings_model.js';
import { createFlashDrawing } from './flash_drawing.js';
import { recordFlash } from './flash_journal.js';
import { CELL_COUNT, chosenAreas, enabledCells } from './flash_places.js';
import { createFlashSchedule } from './flash_schedule.js';
import { createFrameIntervalMeter, tellWhenTheLineMoves } from './frame_rate.js';
import { createHeldBackWatch } from './held_back_watch.js';
import { createDrawOrder } from './draw_order.js';
import { flashMessage, flashMessages, pickAtRandom } from './next_flash.js';
import { copyLabels } from './screen_copies.js';
import { createScreenPresence } from './screen_presence.js';
import { COMMANDS, EVENTS } from '../shared/protocol.js';

// A registration that fails leaves the page deaf to that order, and a copy that does not reach
// another screen's overlay misses that screen once; the control window has no way to act on
// either, so they are not reported.
const ignoreFailure = () => {};

// The members of the settings a copy's look carries: the first four always, the softer flash and
// the pictures' size where the sender has them (else their initial values).
const LOOK_MEMBERS = ['fontFamily', 'fontSize', 'color', 'outline', 'opacity', 'imageSize'];
const REQUIRED_LOOK = LOOK_MEMBERS.slice(0, 4);

// A flash another overlay sent, as this page shows it: null when the record is not one. Its look
// is held to what the settings model takes for each of its members.
function readCopy(record) {
  const look = record?.look;
  const message = flashMessage(record, { id: null });
  const valid =
    message !== null &&
    Number.isInteger(record.cell) &&
    record.cell >= 0 &&
    record.cell < CELL_COUNT &&
    Number.isFinite(record.durationMs) &&
    REQUIRED_LOOK.every((name) => FLASH_SETTINGS[name].accepts(look?.[name]));
  if (!valid) return null;
  return {
    message,
    cell: record.cell,
    durationMs: withinLimits(record.durationMs, {
      min: FLASH_LIMITS.durationMs.min,
      max: TEST_FLASH_MS,
    }),
    look: copiedLook(look),
  };
}

// The look's members, its numbers held as the settings model holds them.
function copiedLook(look) {
  const numbers = limitedNumbers({ ...initialSettings(), ...look }, initialSettings());
  return Object.fromEntries(
    LOOK_MEMBERS.map((name) => [name, Object.hasOwn(numbers, name) ? numbers[name] : look[name]]),
  );
}

/**
 * `element` shows the flashes; `frameIntervalMeasured(ms, durationMs)` hears the screen's frame
 * interval and the duration the settings view's line speaks of each time a flash has ended and
 * added to its measure; `heldBack(word)` hears why scheduled flashes are held back
 * (`{ reason, resumeAt }`, reason null when they are not), each time that changes;
 * `onFlashEnded({ id, test, framesAsked, framesShown, whole })` hears each flash of this
 * overlay once it is hidden (not the copies it shows for another screen's overlay): the frames
 * its duration asks for and the frames it stood on the screen at the measured frame interval
 * (both null before any interval is known), whole when they are the same.
 */
function createFlashEngine(
  element,
  { frameIntervalMeasured = () => {}, heldBack = () => {}, onFlashEnded = () => {}, presence } = {},
) {
  // Until the control window publishes its settings, which it always does before any order, the
  // page holds the initial ones and no text.
  let settings = initialSettings();
  let candidates = [];
  const drawOrder = createDrawOrder();
  // The screens the overlay covers, as the native side last said ({covers, screens}).
  let screens = null;
  const frameMeter = createFrameIntervalMeter();
  const drawing = createFlashDrawing({ element, presence, frameMeter });
  const watch = createHeldBackWatch({
    settings: () => settings,
    flashing: () => schedule.running(),
    heldBack,
  });
  const schedule = createFlashSchedule({
    settings: () => settings,
    due: flashIfNotHeldBack,
    changed: () => watch.tell(),
  });
  const tellHeldBack = () => watch.tell();

  function setScreens(layout) {
    screens = layout;
    presence.setLeavesScreens(layout?.leavesScreens);
  }

  // Whatever a record holds, what is used stays within the flash limits and of the kind each
  // member needs (settings_model.js); a member of the wrong kind keeps the value in use.
  function mergeSettings(changes) {
    if (changes === null || typeof changes !== 'object' || Array.isArray(changes)) return;
    settings = mergedSettings(settings, changes);
    // Most records leave the messages out: the list is only gone through when one brings it.
    if (Array.isArray(changes.messages)) candidates = flashMessages(changes.messages);
    tellHeldBack();
  }

  // The skipped flash is announced on the element for whoever watches the page.
  function flashIfNotHeldBack() {
    const reason = watch.skipReason();
    if (reason !== null) {
      element.dispatchEvent(new CustomEvent('flash-paused', { detail: { reason } }));
    } else {
      flashOnce(settings.testMode);
    }
  }

  function flashOnce(testFlag = settings.testMode) {
    const cells = enabledCells(settings.positions);
    if (candidates.length === 0 || cells.length === 0) return;
    const message = drawOrder.next(candidates, settings.order);
    const cell = pickAtRandom(cells);
    const durationMs = testFlag ? TEST_FLASH_MS : settings.durationMs;
    const look = Object.fromEntries(LOOK_MEMBERS.map((name) => [name, settings[name]]));
    // Sent first, so that the copies start on their screens as close as can be to this one.
    const { id, ...shown } = message;
    for (const label of copyLabels(settings, screens)) {
      emitTo(label, EVENTS.flashCopy, { ...shown, cell, durationMs, look }).catch(ignoreFailure);
    }
    const areas = chosenAreas(settings, screens);
    drawing.show({ message, cell, durationMs, look, areas }, (frames) =>
      flashEnded(frames, { id, test: testFlag === true }),
    );
  }

  // The settings view hears the frame interval; the hook hears how the flash went.
  function flashEnded({ framesAsked, framesShown, frameInterval }, { id, test }) {
    if (frameInterval !== null) {
      // In « Mode test » the settings view's line speaks of the test flash.
      frameIntervalMeasured(frameInterval, settings.testMode ? TEST_FLASH_MS : settings.durationMs);
    }
    const whole = framesAsked !== null && framesShown === framesAsked;
    onFlashEnded({ id, test, framesAsked, framesShown, whole });
  }

  // A flash the overlay of another screen shows: here, the same on this page's own screen. Its
  // frames are not reported: the settings view speaks of the overlay's own screen.
  function showCopy(record) {
    const copy = readCopy(record);
    if (!copy) {
      console.error('[velumetra] not a flash to copy:', JSON.stringify(record));
      return;
    }
    drawing.show({ ...copy, areas: null }, () => {});
  }

  return {
    mergeSettings,
    startFlashing: () => schedule.start(),
    stopFlashing: () => schedule.stop(),
    flashOnce,
    showCopy,
    setFullScreenInFront: (inFront) => watch.setFullScreenInFront(inFront),
    setScreenLocked: (locked) => watch.setScreenLocked(locked),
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
    emitTo('main', EVENTS.frameRate, { frameIntervalMs }),
  ),
  heldBack: (word) => emitTo('main', EVENTS.heldBack, word).catch(ignoreFailure),
  presence: createScreenPresence((operation) => invoke(operation)),
  onFlashEnded: recordFlash,
});

// The native side sizes the overlay for the screens the settings name; it is asked again only
// when they change (and once per page, since a new page may follow a change it missed). A value
// it refuses is said once in the console and the overlay stays as it is.
let screensAsked = null;
function askForScreens() {
  const wanted = engine.screensWanted();
  if (wanted === screensAsked) return;
  screensAsked = wanted;
  invoke(COMMANDS.coverScreens, { screens: wanted }).catch((error) => {
    console.error('[velumetra] screens not covered:', error?.message ?? String(error));
  });
}

listen(EVENTS.config, ({ payload }) => {
  engine.mergeSettings(payload);
  askForScreens();
}).catch(ignoreFailure);
listen(EVENTS.start, () => engine.startFlashing()).catch(ignoreFailure);
listen(EVENTS.stop, () => engine.stopFlashing()).catch(ignoreFailure);
listen(EVENTS.flashNow, () => engine.flashOnce(true)).catch(ignoreFailure);
listen(EVENTS.fullScreen, ({ payload }) =>
  engine.setFullScreenInFront(payload?.fullScreen === true),
).catch(ignoreFailure);
listen(EVENTS.screenLocked, ({ payload }) =>
  engine.setScreenLocked(payload?.locked === true),
).catch(ignoreFailure);
listen(EVENTS.screens, ({ payload }) => engine.setScreens(payload)).catch(ignoreFailure);
// Only a copy on another screen is sent these; it never flashes by itself, since the control
// window's settings and orders are addressed to the overlay alone.
listen(EVENTS.flashCopy, ({ payload }) => engine.showCopy(payload)).catch(ignoreFailure);
console.log('[velumetra] overlay ready');
