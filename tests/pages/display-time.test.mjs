// How long a flash really stays on screen: the overlay measures its display's frame interval
// while it flashes and tells the control page, whose settings view shows the time of a flash of
// the chosen duration in whole frames. Both pages run on a paused clock with a scripted display
// at 60, 75 and 144 Hz, and every line is checked against the frames the engine really drew.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { controlPagesForThisFile, quiet } from './control-page.mjs';
import { installFrameClock, onScreen } from './support/frame-clock.mjs';

const pages = controlPagesForThisFile();

// [refresh rate, duration in ms, frames the engine draws, the line]. A flash is hidden at the
// first frame at least its duration after the frame that first drew it: 40 ms at 75 Hz is
// exactly three frames, and gets no fourth.
const table = [
  [60, 5, 1, "≈ 16,7 ms à l'écran, 1 image à 60 Hz"],
  [60, 12, 1, "≈ 16,7 ms à l'écran, 1 image à 60 Hz"],
  [60, 17, 2, "≈ 33,3 ms à l'écran, 2 images à 60 Hz"],
  [60, 40, 3, "≈ 50,0 ms à l'écran, 3 images à 60 Hz"],
  [75, 5, 1, "≈ 13,3 ms à l'écran, 1 image à 75 Hz"],
  [75, 12, 1, "≈ 13,3 ms à l'écran, 1 image à 75 Hz"],
  [75, 17, 2, "≈ 26,7 ms à l'écran, 2 images à 75 Hz"],
  [75, 40, 3, "≈ 40,0 ms à l'écran, 3 images à 75 Hz"],
  [144, 5, 1, "≈ 6,9 ms à l'écran, 1 image à 144 Hz"],
  [144, 12, 2, "≈ 13,9 ms à l'écran, 2 images à 144 Hz"],
  [144, 17, 3, "≈ 20,8 ms à l'écran, 3 images à 144 Hz"],
  [144, 40, 6, "≈ 41,7 ms à l'écran, 6 images à 144 Hz"],
];

/** Both pages on a paused clock and a display at `hertz`; the settings view shown. */
async function openAt(hertz) {
  const control = await pages.open({
    clock: true,
    beforeOpen: async (session) => {
      await session.context.addInitScript(installFrameClock, {
        interval: 1000 / hertz,
        phase: 0.25,
      });
      session.answer('overlay.cover_screens', () => null);
    },
  });
  await control.main.waitForListeners('vel-frame-rate');
  await control.page.click('#to-settings');
  return control;
}

function line(control) {
  return control.page.$eval('#display-time', (element) => ({
    text: element.textContent,
    visible: element.checkVisibility(),
  }));
}

async function setField(control, id, text) {
  const before = control.configs().length;
  await control.page.fill(`#${id}`, text);
  await control.waitForConfigs(before + 1);
}

/** The frames drawn by the overlay, as runs of the flash. */
async function drawnRuns(control) {
  return onScreen(await control.overlay.page.evaluate(() => window.__frameClock.frames()));
}

/** Runs page time until the overlay's next scheduled flash is over (a flash at most `longestMs`
 * long, one second from now) and a measure has arrived (the overlay tells it once it is known,
 * and again when it moves). */
async function nextFlash(control, longestMs = 200) {
  const runs = (await drawnRuns(control)).length;
  await control.session.clock.runFor(1000 + longestMs);
  await control.session.waitFor(
    () => control.main.received('vel-frame-rate').length > 0,
    'a frame rate told to the control page',
  );
  await quiet(control);
  const after = await drawnRuns(control);
  assert.ok(after.length > runs, 'a flash was drawn');
  return after.at(-1);
}

describe('the line under the duration', () => {
  for (const hertz of [60, 75, 144]) {
    const rows = table.filter(([rate]) => rate === hertz);
    test(`at ${hertz} Hz: ${rows.map(([, ms]) => `${ms} ms`).join(', ')} as the engine draws them`, async () => {
      const control = await openAt(hertz);
      await setField(control, 'min-interval', '1');
      await setField(control, 'max-interval', '1');
      await setField(control, 'duration', String(rows[0][1]));
      // Nothing is said before the overlay has measured anything.
      assert.deepEqual(await line(control), { text: '', visible: false });
      await control.page.click('#to-messages');
      await control.page.click('#power');
      await control.session.waitFor(() => control.orders().includes('vel-start'), 'vel-start');
      await control.page.click('#to-settings');

      for (const [index, [, durationMs, frames, expected]] of rows.entries()) {
        // A new duration changes the line at once, from the last measure.
        if (index > 0) await setField(control, 'duration', String(durationMs));
        if (index > 0)
          assert.equal((await line(control)).text, expected, `${durationMs} ms before its flash`);
        const flash = await nextFlash(control);
        assert.equal(flash.frames, frames, `frames the engine drew for ${durationMs} ms`);
        assert.deepEqual(
          await line(control),
          { text: expected, visible: true },
          `${durationMs} ms`,
        );
      }
    });
  }

  test('a new rate changes the line; a report that is no interval changes nothing', async () => {
    const control = await openAt(60);
    const tell = (payload) => control.session.emitTo('main', 'vel-frame-rate', payload);
    for (const bad of [
      null,
      {},
      { frameIntervalMs: '16.7' },
      { frameIntervalMs: 0 },
      { frameIntervalMs: -16 },
    ]) {
      await tell(bad);
    }
    assert.deepEqual(await line(control), { text: '', visible: false }, 'no measure yet');
    await tell({ frameIntervalMs: 1000 / 60 });
    assert.equal((await line(control)).text, "≈ 16,7 ms à l'écran, 1 image à 60 Hz");
    await tell({ frameIntervalMs: 1000 / 144 });
    assert.equal((await line(control)).text, "≈ 13,9 ms à l'écran, 2 images à 144 Hz");
    await tell({ frameIntervalMs: 'fast' });
    assert.equal((await line(control)).text, "≈ 13,9 ms à l'écran, 2 images à 144 Hz");
    // The arrows step the duration too.
    await control.page.fill('#duration', '40');
    await control.page.focus('#duration');
    await control.page.keyboard.press('ArrowUp');
    await quiet(control);
    assert.equal((await line(control)).text, "≈ 41,7 ms à l'écran, 6 images à 144 Hz");
    await control.page.fill('#duration', '1000');
    assert.equal((await line(control)).text, "≈ 1000,0 ms à l'écran, 144 images à 144 Hz");
  });

  test('in « Mode test » the line tells what every flash then lasts, as the engine draws it', async () => {
    const control = await openAt(60);
    await setField(control, 'min-interval', '1');
    await setField(control, 'max-interval', '1');
    const before = control.configs().length;
    await control.page.click('#test-mode');
    await control.waitForConfigs(before + 1);
    await control.page.click('#to-messages');
    await control.page.click('#power');
    await control.session.waitFor(() => control.orders().includes('vel-start'), 'vel-start');
    await control.page.click('#to-settings');
    const flash = await nextFlash(control, 700);
    assert.equal(flash.frames, 33, 'frames the engine drew for a test flash');
    assert.deepEqual(await line(control), {
      text: "≈ 550,0 ms à l'écran, 33 images à 60 Hz en mode test",
      visible: true,
    });
    // The duration set is what counts again once the test mode is off.
    await control.page.click('#test-mode');
    await quiet(control);
    assert.equal((await line(control)).text, "≈ 16,7 ms à l'écran, 1 image à 60 Hz");
  });

  test('the duration field is described by the line, for those who do not see it', async () => {
    const control = await openAt(60);
    await control.session.emitTo('main', 'vel-frame-rate', { frameIntervalMs: 1000 / 60 });
    const description = await control.page.evaluate(() => {
      const field = document.getElementById('duration');
      return field
        .getAttribute('aria-describedby')
        .split(' ')
        .map((id) => document.getElementById(id).textContent);
    });
    assert.deepEqual(description, ["≈ 16,7 ms à l'écran, 1 image à 60 Hz"]);
  });
});
