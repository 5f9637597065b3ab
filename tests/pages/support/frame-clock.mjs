// A scripted display for the pages: it takes the place of the page's frame clock, so a test
// chooses the screen's refresh rate and knows the exact time of every frame. Use it on a paused
// page clock (`newSession({ clock: true })`):
//
//   await session.context.addInitScript(installFrameClock, { interval: 1000 / 75, phase: 0.25 });
//   ...
//   const frames = await page.evaluate(() => window.__frameClock.frames());
//
// Frames fall on the beat phase + k × interval of page time, only while a callback is waiting
// (as a display that has nothing to update draws nothing new), and each callback gets its
// frame's exact beat time. As in a browser, the promise reactions a callback sets off run before
// the frame is drawn. After a frame's callbacks, what the overlay's flash element (and its
// copies) shows is what that frame draws; the log keeps it as { t, text, copies }, text null
// when nothing is drawn (a picture's text is « picture <src> »). In a page without a flash
// element the log says null throughout.
// `missed` (optional) lists beats the display misses, as a busy machine does: a frame due on
// one of them comes on the next beat instead. `window.__frameClock.changeInterval(ms)` gives the
// display another rate from its next beat on, as a screen switched to another mode.
//
// This function is serialised into the page: it may use nothing from this module's scope.
export function installFrameClock({ interval, phase, missed = [] }) {
  const waiting = [];
  const frames = [];
  let lastBeat = -1;
  let frameDue = false;
  // Beats fall `interval` apart from this one on.
  let origin = { beat: 0, t: phase };
  const beatTime = (beat) => origin.t + (beat - origin.beat) * interval;
  // What an element draws: nothing at opacity 0, else its text, or its picture, said to be
  // drawn only once it is decoded (a frame showing it half there says so).
  const drawn = (element) => {
    if (!element || Number(getComputedStyle(element).opacity) === 0) return null;
    const picture = element.querySelector('img');
    if (!picture) return element.textContent;
    const whole = picture.complete && picture.naturalWidth > 0;
    return whole ? `picture ${picture.getAttribute('src')}` : 'picture not yet decoded';
  };

  // Promise reactions queue further ones; a chain this long is drained before the frame.
  const reactionTurns = 32;

  async function drawFrame(beat) {
    frameDue = false;
    lastBeat = beat;
    const callbacks = waiting.splice(0);
    for (const callback of callbacks) {
      callback(beatTime(beat));
      for (let turn = 0; turn < reactionTurns; turn += 1) await null;
    }
    const copies = [...document.querySelectorAll('.flash-copy')].map(drawn);
    frames.push({ t: beatTime(beat), text: drawn(document.getElementById('flash')), copies });
  }

  window.requestAnimationFrame = (callback) => {
    waiting.push(callback);
    if (!frameDue) {
      frameDue = true;
      const now = performance.now();
      let beat = Math.max(lastBeat + 1, origin.beat + Math.floor((now - origin.t) / interval) + 1);
      while (missed.includes(beat)) beat += 1;
      setTimeout(() => drawFrame(beat), beatTime(beat) - now);
    }
    return waiting.length;
  };
  const changeInterval = (ms) => {
    const next = lastBeat + 1;
    origin = { beat: next, t: Math.max(beatTime(next), performance.now()) };
    interval = ms;
  };
  window.__frameClock = { frames: () => frames, waiting: () => waiting.length, changeInterval };
}

/** Each unbroken run of frames that draw the flash: its text, first frame time and length. */
export function onScreen(frames) {
  const runs = [];
  let previous = null;
  for (const frame of frames) {
    if (frame.text !== null) {
      if (previous === null || previous.text === null)
        runs.push({ text: frame.text, from: frame.t, frames: 0 });
      runs.at(-1).frames += 1;
    }
    previous = frame;
  }
  return runs;
}
