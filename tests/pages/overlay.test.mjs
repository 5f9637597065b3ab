// The overlay page (flash engine) in Chromium, driven by window events as the
// control window sends them. Page time is a paused clock that moves only when
// a test says so, display frames come from a scripted frame clock on that
// time, and Math.random hands out scripted values, so every flash is asserted
// at its exact time, text, cell and the frames that draw it.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { installFrameClock, onScreen } from './support/frame-clock.mjs';
import { startHarness } from './support/harness.mjs';
import { JournalStandIn } from './support/journal.mjs';
import { asPublished } from './control-page.mjs';
import { solidPng } from './support/png.mjs';

const initialTexts = [
  'Je suis en excellente santé',
  'Je rééquilibre mon énergie',
  'Je clarifie ma mission',
  'Chaque jour, je vais de mieux en mieux',
  'Les pensées positives prennent la première place',
];
// The control window always publishes its texts before any order.
const firstRecord = { messages: asPublished(...initialTexts) };
const viewport = { width: 1280, height: 800 };
// Cell i → [left, top] as written on the element.
const cellPoints = [
  ['20vw', '32vh'],
  ['50vw', '32vh'],
  ['80vw', '32vh'],
  ['20vw', '68vh'],
  ['50vw', '68vh'],
  ['80vw', '68vh'],
];
const onlyCell = (index) => cellPoints.map((_, cell) => cell === index);
const events = [
  'vel-config',
  'vel-start',
  'vel-stop',
  'vel-flash-now',
  'vel-full-screen',
  'vel-screen-locked',
  'vel-screens',
  'vel-flash-copy',
];

let harness;
const sessions = [];

before(async () => {
  harness = await startHarness();
});

after(async () => {
  await harness?.close();
});

afterEach(async () => {
  for (const { session, overlay, copies = [] } of sessions.splice(0)) {
    const errors = [overlay, ...copies].flatMap(
      (page) => page?.errors.map((error) => error.message) ?? [],
    );
    await session.close();
    assert.deepEqual(errors, [], 'the overlay page threw');
  }
});

async function newSession(size = viewport) {
  const session = await harness.newSession({ clock: true, viewport: size });
  const entry = { session };
  sessions.push(entry);
  return entry;
}

const sixtyHertz = 1000 / 60;

/**
 * Opens the overlay page of `size` on a paused clock and a scripted frame
 * clock (60 Hz unless `display` says otherwise: { interval, missed }), and
 * records its flash element.
 */
async function openOverlay(size = viewport, display = {}) {
  const entry = await newSession(size);
  const { session } = entry;
  // Off the whole millisecond, so no frame falls at the very time of a timer.
  await session.context.addInitScript(installFrameClock, {
    interval: sixtyHertz,
    phase: 0.25,
    ...display,
  });
  // The native side's answer when the page asks it to cover the screens its settings name.
  session.answer('overlay.cover_screens', () => null);
  new JournalStandIn().answerIn(session);
  const overlay = await session.openPage('overlay');
  entry.overlay = overlay;
  await overlay.waitForListeners(...events);
  await overlay.record('#flash');
  await session.emitTo('overlay', 'vel-config', firstRecord);
  return {
    session,
    overlay,
    send: (event, payload = {}) => session.emitTo('overlay', event, payload),
    run: (ms) => session.clock.runFor(ms),
    shows: () => flashLog(overlay, '1'),
    frames: () => overlay.page.evaluate(() => window.__frameClock.frames()),
    // The frame intervals the page told the control window, in order.
    frameRates: () =>
      session
        .callsOf('event.emit_to', 'overlay')
        .filter((call) => call.args.event === 'vel-frame-rate')
        .map((call) => [call.args.target, call.args.payload]),
    waitingFrameCallbacks: () => overlay.page.evaluate(() => window.__frameClock.waiting()),
  };
}

/** The recorded moments the flash element was left at the given opacity. */
async function flashLog(overlay, opacity) {
  const changes = await overlay.recorded('#flash');
  return changes
    .filter((change) => change.style.opacity === opacity)
    .map(({ t, text, style }) => ({ t, text, left: style.left, top: style.top }));
}

const near = (actual, expected, what) =>
  assert.ok(Math.abs(actual - expected) < 1e-6, `${what}: ${actual} is not ${expected}`);

/** Computed style and content of the flash element. */
function flashFacts(overlay) {
  return overlay.page.evaluate(() => {
    const flash = document.getElementById('flash');
    const style = getComputedStyle(flash);
    const names = [
      'opacity',
      'font-family',
      'font-size',
      'color',
      '-webkit-text-stroke-width',
      '-webkit-text-stroke-color',
      'text-shadow',
    ];
    return {
      text: flash.textContent,
      elements: flash.childElementCount,
      style: Object.fromEntries(names.map((name) => [name, style.getPropertyValue(name)])),
    };
  });
}

/** Where the flash text ends up on screen, and on how many lines. */
function flashGeometry(overlay) {
  return overlay.page.evaluate(() => {
    const flash = document.getElementById('flash');
    const box = flash.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(flash);
    const lineTops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
    return {
      left: box.left,
      right: box.right,
      centreX: box.left + box.width / 2,
      centreY: box.top + box.height / 2,
      lines: lineTops.size,
    };
  });
}

/** The flash element's box on the screen, its lines and whether its text was cut short. */
function flashBox(overlay) {
  return overlay.page.evaluate(() => {
    const flash = document.getElementById('flash');
    const box = flash.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(flash);
    const lines = new Map();
    for (const rect of range.getClientRects()) {
      // Only the lines that show: a cut text's later lines lie below the box.
      if (rect.width === 0 || rect.top >= box.bottom - 1) continue;
      const key = Math.round(rect.top);
      const line = lines.get(key) ?? { left: Infinity, right: -Infinity };
      lines.set(key, {
        left: Math.min(line.left, rect.left),
        right: Math.max(line.right, rect.right),
      });
    }
    // The text's width on one line, measured apart from the page.
    const probe = flash.cloneNode(true);
    probe.removeAttribute('id');
    probe.style.cssText = `${flash.style.cssText};position:fixed;max-width:none;white-space:nowrap;display:block`;
    document.body.append(probe);
    const naturalWidth = probe.getBoundingClientRect().width;
    probe.remove();
    const round = (value) => Math.round(value * 10) / 10;
    return {
      left: round(box.left),
      right: round(box.right),
      top: round(box.top),
      bottom: round(box.bottom),
      centreX: box.left + box.width / 2,
      centreY: box.top + box.height / 2,
      lines: lines.size,
      lineCentres: [...lines.values()].map((line) => (line.left + line.right) / 2),
      naturalWidth,
      cut: flash.scrollHeight > flash.clientHeight + 1,
      lineClamp: getComputedStyle(flash).getPropertyValue('-webkit-line-clamp'),
    };
  });
}

describe('page load', () => {
  test('requests the eight registrations, logs ready without waiting for them, never flashes on its own', async () => {
    const entry = await newSession();
    const { session } = entry;
    let release;
    const held = new Promise((done) => {
      release = done;
    });
    session.answer('event.listen', async (_args, { forward }) => {
      await held;
      return forward();
    });
    const overlay = await session.openPage('overlay');
    entry.overlay = overlay;
    const ready = await overlay.waitForConsole('[velumetra] overlay ready');
    const listens = session.callsOf('event.listen', 'overlay');
    assert.deepEqual(listens.map((call) => call.args.event).sort(), [...events].sort());
    assert.ok(
      listens.every((call) => call.seq < ready.seq && !Object.hasOwn(call, 'value')),
      'ready comes after the requests and before their answers',
    );
    release();
    await overlay.waitForListeners(...events);
    await overlay.record('#flash');
    await session.clock.runFor(120_000);
    assert.deepEqual(await overlay.recorded('#flash'), []);
    assert.deepEqual(await overlay.randomDraws(), []);
  });

  test('a refused registration is not reported and the other orders still work', async () => {
    const entry = await newSession();
    const { session } = entry;
    session.answer('overlay.cover_screens', () => null);
    session.answer('event.listen', (args, { forward }) => {
      if (args.event === 'vel-stop') throw new Error('listening refused');
      return forward();
    });
    const overlay = await session.openPage('overlay');
    entry.overlay = overlay;
    await overlay.waitForListeners('vel-config', 'vel-start', 'vel-flash-now');
    await overlay.record('#flash');
    await session.emitTo('overlay', 'vel-config', firstRecord);
    await overlay.queueRandom(0, 0, 0);
    await session.emitTo('overlay', 'vel-start', {});
    await session.emitTo('overlay', 'vel-stop', {});
    await session.clock.runFor(8000);
    assert.equal((await flashLog(overlay, '1')).length, 1);
    assert.deepEqual(
      overlay.console.map((line) => line.text),
      ['[velumetra] overlay ready'],
    );
  });

  test('a French page titled « overlay », holding only the flash', async () => {
    const { overlay } = await openOverlay();
    // The shell and the tests find the window by this title; the language picks the hyphenation
    // and the voice a screen reader would use.
    const facts = await overlay.page.evaluate(() => ({
      lang: document.documentElement.lang,
      charset: document.characterSet,
      title: document.title,
      content: [...document.body.children]
        .filter((element) => element.tagName !== 'SCRIPT')
        .map((element) => `${element.id}:${element.childNodes.length}`),
    }));
    assert.deepEqual(facts, {
      lang: 'fr',
      charset: 'UTF-8',
      title: 'overlay',
      content: ['flash:0'],
    });
  });

  test('paints nothing but the flash, never scrolls, lets the pointer through and shows the flash at once', async () => {
    const o = await openOverlay();
    const { page } = o.overlay;
    // What the page paints over a transparent window: pixels with any opacity, counted inside and
    // outside a box, decoded by the browser itself.
    const decoder = await o.session.context.newPage();
    async function painted(box = null) {
      const png = (await page.screenshot({ omitBackground: true })).toString('base64');
      return decoder.evaluate(
        async ([data, inside]) => {
          const image = new Image();
          image.src = `data:image/png;base64,${data}`;
          await image.decode();
          const canvas = new OffscreenCanvas(image.width, image.height);
          const context = canvas.getContext('2d');
          context.drawImage(image, 0, 0);
          const pixels = context.getImageData(0, 0, image.width, image.height).data;
          const counts = { inside: 0, outside: 0 };
          for (let index = 3; index < pixels.length; index += 4) {
            if (pixels[index] === 0) continue;
            const x = ((index - 3) / 4) % image.width;
            const y = Math.floor((index - 3) / 4 / image.width);
            const within =
              inside &&
              x >= inside.left &&
              x < inside.right &&
              y >= inside.top &&
              y < inside.bottom;
            counts[within ? 'inside' : 'outside'] += 1;
          }
          return counts;
        },
        [png, box],
      );
    }
    assert.deepEqual(
      await painted(),
      { inside: 0, outside: 0 },
      'the page paints nothing of its own',
    );

    await o.send('vel-config', {
      messages: asPublished('Je suis en excellente santé'),
      positions: onlyCell(4),
    });
    await o.send('vel-flash-now');
    await o.run(100);
    const during = await page.evaluate(() => {
      const flash = document.getElementById('flash');
      const box = flash.getBoundingClientRect();
      const centre = [box.left + box.width / 2, box.top + box.height / 2];
      window.scrollTo(200, 200);
      return {
        box: { left: box.left - 4, top: box.top - 4, right: box.right + 4, bottom: box.bottom + 4 },
        centre,
        opacity: getComputedStyle(flash).opacity,
        animations: flash.getAnimations().length,
        underPointer: document.elementFromPoint(...centre) === flash,
        scrolled: [window.scrollX, window.scrollY],
        extent: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
      };
    });
    assert.equal(during.opacity, '1', 'shown whole from its first frame');
    assert.equal(during.animations, 0, 'no fade in or out');
    assert.equal(during.underPointer, false, 'a click on the flash goes through it');
    assert.deepEqual(during.scrolled, [0, 0], 'the page does not scroll');
    assert.deepEqual(
      during.extent,
      [viewport.width, viewport.height],
      'nothing reaches past the window',
    );
    const [x, y] = during.centre;
    assert.ok(
      Math.abs(x - viewport.width / 2) < 1 && Math.abs(y - viewport.height * 0.68) < 1,
      `centred on its cell's point: ${during.centre}`,
    );
    const shown = await painted(during.box);
    assert.ok(shown.inside > 200, `the flash is drawn: ${JSON.stringify(shown)}`);
    assert.equal(shown.outside, 0, 'nothing is drawn outside the flash');
  });
});

describe('vel-config', () => {
  test('a partial record changes its own fields and keeps the others; unknown fields do no harm', async () => {
    const o = await openOverlay();
    await o.send('vel-config', { fontSize: 50, notASetting: { nested: [1, 2] } });
    await o.overlay.queueRandom(0.99, 0.99);
    await o.send('vel-flash-now');
    assert.deepEqual(await o.shows(), [{ t: 0, text: initialTexts[4], left: '80vw', top: '68vh' }]);
    assert.deepEqual((await flashFacts(o.overlay)).style, {
      opacity: '1',
      'font-family': '"Times New Roman", serif',
      'font-size': '50px',
      color: 'rgb(255, 255, 255)',
      '-webkit-text-stroke-width': '1px',
      '-webkit-text-stroke-color': 'rgb(34, 34, 34)',
      'text-shadow': 'rgba(0, 0, 0, 0.35) 0px 1px 2px',
    });
  });

  // [what the record holds, font size the flash then has]: whoever sends it, the size stays
  // within 10 and 120 px, and a member of the wrong kind leaves the one in use.
  for (const [sent, size] of [
    [{ fontSize: 99_999 }, '120px'],
    [{ fontSize: 3 }, '10px'],
    [{ fontSize: -40 }, '10px'],
    [{ fontSize: 120 }, '120px'],
    [{ fontSize: '99999' }, '35px'],
    [{ fontSize: null }, '35px'],
  ]) {
    test(`a record holding ${JSON.stringify(sent)} flashes at ${size}`, async () => {
      const o = await openOverlay();
      await o.send('vel-config', sent);
      await o.send('vel-flash-now');
      assert.equal((await flashFacts(o.overlay)).style['font-size'], size);
    });
  }

  test('members of the wrong kind keep the values in use; the texts that are not text are left out', async () => {
    const o = await openOverlay();
    await o.send('vel-config', {
      messages: [42, { id: 'm1', text: 'Seul' }, null, { text: 'Sans id' }, { id: 'm3', text: 7 }],
      positions: [true],
    });
    await o.send('vel-config', {
      messages: 'Pas une liste',
      positions: 7,
      color: 12,
      outline: {},
      fontFamily: [],
    });
    await o.send('vel-config', 'pas un record');
    await o.send('vel-flash-now');
    const facts = await flashFacts(o.overlay);
    assert.equal(facts.text, 'Seul');
    assert.equal(facts.style.color, 'rgb(255, 255, 255)');
    assert.equal(facts.style['-webkit-text-stroke-color'], 'rgb(34, 34, 34)');
    assert.equal(facts.style['font-family'], '"Times New Roman", serif');
  });

  test('a list in a record replaces the whole list', async () => {
    const o = await openOverlay();
    // An element-wise merge would keep the first record's texts 2 to 5.
    await o.send('vel-config', { messages: asPublished('Un'), positions: onlyCell(1) });
    await o.overlay.queueRandom(0.99, 0.99);
    await o.send('vel-flash-now');
    assert.deepEqual(await o.shows(), [{ t: 0, text: 'Un', left: '50vw', top: '32vh' }]);
  });

  test('style settings reach the element; the shadow stays fixed; a hidden flash keeps its text', async () => {
    const o = await openOverlay();
    await o.send('vel-config', {
      fontFamily: 'Georgia, serif',
      fontSize: 20,
      color: '#010203',
      outline: '#040506',
      messages: asPublished('Je respire'),
    });
    await o.send('vel-flash-now');
    await o.run(1000);
    assert.deepEqual(await flashFacts(o.overlay), {
      text: 'Je respire',
      elements: 0,
      style: {
        opacity: '0',
        'font-family': 'Georgia, serif',
        'font-size': '20px',
        color: 'rgb(1, 2, 3)',
        '-webkit-text-stroke-width': '1px',
        '-webkit-text-stroke-color': 'rgb(4, 5, 6)',
        'text-shadow': 'rgba(0, 0, 0, 0.35) 0px 1px 2px',
      },
    });
  });

  test('changes no state: no flash when stopped, and a pending timer keeps its delay', async () => {
    const o = await openOverlay();
    await o.send('vel-config', { minInterval: 0, maxInterval: 0 });
    await o.run(60_000);
    assert.deepEqual(await o.shows(), []);

    await o.send('vel-config', { minInterval: 8, maxInterval: 12 });
    // start: 10 s; at the flash: first text, first cell, then 1.5 s with the new bounds.
    await o.overlay.queueRandom(0.5, 0, 0, 0.5);
    await o.send('vel-start');
    await o.run(1000);
    await o.send('vel-config', {
      minInterval: 1,
      maxInterval: 2,
      messages: asPublished('Nouveau'),
    });
    await o.run(10_500);
    const shows = await o.shows();
    assert.deepEqual(
      shows.map((show) => [show.t, show.text]),
      [
        [70_000, 'Nouveau'],
        [71_500, 'Nouveau'],
      ],
    );
  });
});

describe('schedule', () => {
  for (const { name, bounds, draw, pauseMs } of [
    { name: 'initial bounds, lowest draw', draw: 0, pauseMs: 8000 },
    { name: 'initial bounds, highest draw', draw: 0.999999, pauseMs: 11_999.996 },
    { name: 'fractions of a second', bounds: [1.5, 2.5], draw: 0.25, pauseMs: 1750 },
    {
      name: 'bounds crossed (10 and 5): the longest pause held to the shortest',
      bounds: [10, 5],
      draw: 0.5,
      pauseMs: 10_050,
    },
    { name: 'bounds equal', bounds: [10, 10], draw: 0.999, pauseMs: 10_099.9 },
    { name: 'bounds 0.05 s apart', bounds: [3, 3.05], draw: 0.5, pauseMs: 3050 },
    // Whoever sends them, pauses stay within 1 and 120 s.
    {
      name: 'a shortest pause under a second: held to one',
      bounds: [0.5, 1.5],
      draw: 0.25,
      pauseMs: 1125,
    },
    { name: 'both zero: held to one second', bounds: [0, 0], draw: 0.5, pauseMs: 1050 },
    { name: 'both negative: held to one second', bounds: [-5, -1], draw: 0.5, pauseMs: 1050 },
    {
      name: 'both above the maximum: held to 120 s',
      bounds: [500, 900],
      draw: 0.5,
      pauseMs: 120_050,
    },
    {
      name: 'numbers that are not numbers keep the pause in use',
      bounds: ['0', null],
      draw: 0,
      pauseMs: 8000,
    },
  ]) {
    test(`pause before a flash: ${name}`, async () => {
      const o = await openOverlay();
      if (bounds) await o.send('vel-config', { minInterval: bounds[0], maxInterval: bounds[1] });
      await o.overlay.queueRandom(draw);
      await o.send('vel-start');
      await o.run(Math.ceil(pauseMs) - 1);
      assert.deepEqual(await o.shows(), []);
      await o.run(1);
      const shows = await o.shows();
      assert.equal(shows.length, 1);
      near(shows[0].t, pauseMs, 'flash time');
    });
  }

  test('start, restart, stop: one pending timer, counted from the last start; order payloads ignored', async () => {
    const o = await openOverlay();
    await o.overlay.queueRandom(0.5);
    await o.send('vel-start'); // would flash at 10 s
    await o.run(4000);
    // Restart: 8 s from now; at the flash, first text, first cell, then 9 s.
    await o.overlay.queueRandom(0, 0, 0, 0.25);
    await o.send('vel-start', { minInterval: 0, maxInterval: 0 });
    await o.run(17_000);
    let shows = await o.shows();
    assert.deepEqual(
      shows.map((show) => show.t),
      [12_000, 21_000],
    );
    assert.deepEqual(shows[0], { t: 12_000, text: initialTexts[0], left: '20vw', top: '32vh' });

    await o.run(500);
    await o.send('vel-stop');
    await o.send('vel-stop');
    await o.run(120_000);
    assert.equal((await o.shows()).length, 2);

    await o.overlay.queueRandom(0);
    await o.send('vel-start');
    await o.run(8000);
    shows = await o.shows();
    assert.deepEqual(
      shows.map((show) => show.t),
      [12_000, 21_000, 149_500],
    );
  });

  for (const [name, nothing] of [
    ['no enabled cell', { positions: [false, false, false, false, false, false] }],
    ['only blank texts', { messages: asPublished('', '   ', '\t\n\u00a0') }],
    ['no texts', { messages: asPublished() }],
  ]) {
    test(`${name}: nothing shown, the schedule goes on`, async () => {
      const o = await openOverlay();
      await o.send('vel-config', nothing);
      await o.overlay.queueRandom(0, 0.5);
      await o.send('vel-start');
      await o.run(8000);
      assert.deepEqual(await o.shows(), []);
      assert.deepEqual(await o.overlay.randomDraws(), [0, 0.5], 'no text or cell is drawn');
      await o.send('vel-config', {
        messages: asPublished('  Enfin visible  '),
        positions: onlyCell(4),
      });
      await o.overlay.queueRandom(0, 0);
      await o.run(10_000);
      assert.deepEqual(await o.shows(), [
        { t: 18_000, text: 'Enfin visible', left: '50vw', top: '68vh' },
      ]);
    });
  }

  test('with the initial record: its texts, cells 0, 2, 3 and 5, pauses within [8, 12) s, one frame each', async () => {
    const o = await openOverlay();
    await o.send('vel-start');
    await o.run(20 * 60_000);
    const shows = await o.shows();
    assert.ok(shows.length >= 100, `${shows.length} flashes in 20 minutes`);
    const allowed = new Set([0, 2, 3, 5].map((cell) => cellPoints[cell].join(' ')));
    const used = new Set();
    shows.forEach((show, index) => {
      const previous = index === 0 ? 0 : shows[index - 1].t;
      assert.ok(
        show.t - previous >= 8000 && show.t - previous < 12_000,
        `pause ${show.t - previous}`,
      );
      assert.ok(initialTexts.includes(show.text), show.text);
      assert.ok(allowed.has(`${show.left} ${show.top}`), `${show.left} ${show.top}`);
      used.add(`${show.text} ${show.left} ${show.top}`);
    });
    assert.ok(used.size > 10, 'texts and cells vary');
    const frames = await o.frames();
    assert.deepEqual(
      onScreen(frames).map((run) => [run.text, run.frames]),
      shows.map((show) => [show.text, 1]),
    );
    // One frame draws each flash and the next hides it: between flashes no frame runs.
    assert.equal(frames.length, 2 * shows.length);
  });
});

describe('a full-screen window in front', () => {
  /** Counts the scheduled flashes the page held back, by the moment they were due. */
  async function watchPauses(o) {
    await o.overlay.page.evaluate(() => {
      window.__paused = [];
      document
        .getElementById('flash')
        .addEventListener('flash-paused', () => window.__paused.push(performance.now()));
    });
    return () => o.overlay.page.evaluate(() => window.__paused);
  }

  // Timers every 1 to 1.1 s: five fall within 5.5 s, whatever the draws.
  const quickBeat = { minInterval: 1, maxInterval: 1, messages: asPublished('Un') };

  for (const { name, config, held } of [
    { name: 'with the switch on (as the control page starts it)', config: {}, held: true },
    { name: 'with the switch off', config: { pauseInFullScreen: false }, held: false },
    {
      name: 'with a record that does not say',
      config: { pauseInFullScreen: undefined },
      held: true,
    },
  ]) {
    test(`${name}: ${held ? 'no scheduled flash until it leaves, then flashing by itself' : 'flashes go on'}`, async () => {
      const o = await openOverlay();
      const pauses = await watchPauses(o);
      await o.send('vel-config', { ...quickBeat, ...config });
      await o.send('vel-full-screen', { fullScreen: true });
      await o.send('vel-start');
      await o.run(5500);
      const whileInFront = await o.shows();
      if (held) {
        assert.deepEqual(whileInFront, []);
        const due = await pauses();
        assert.ok(due.length >= 4, `the schedule kept running: ${due.length} flashes held back`);
        // Still on its beat: each held-back flash came one pause after the one before.
        for (let i = 1; i < due.length; i += 1) {
          const gap = due[i] - due[i - 1];
          assert.ok(gap >= 1000 && gap < 1100, `pause ${gap} ms`);
        }
      } else {
        assert.ok(whileInFront.length >= 4, `${whileInFront.length} flashes`);
        assert.deepEqual(await pauses(), []);
      }

      // The full-screen window leaves: no new order is needed.
      const heldBefore = (await pauses()).length;
      await o.send('vel-full-screen', { fullScreen: false });
      await o.run(3300);
      const after = (await o.shows()).slice(whileInFront.length);
      assert.ok(after.length >= 2, `${after.length} flashes after it left`);
      assert.equal((await pauses()).length, heldBefore, 'nothing held back after it left');
    });
  }

  test('the switch turned off while it is in front lets the next flash through, and on again holds them', async () => {
    const o = await openOverlay();
    const pauses = await watchPauses(o);
    await o.send('vel-config', quickBeat);
    await o.send('vel-full-screen', { fullScreen: true });
    await o.send('vel-start');
    await o.run(2300);
    assert.deepEqual(await o.shows(), []);
    await o.send('vel-config', { pauseInFullScreen: false });
    await o.run(2300);
    const shown = (await o.shows()).length;
    assert.ok(shown >= 2, `${shown} flashes`);
    const heldBefore = (await pauses()).length;
    await o.send('vel-config', { pauseInFullScreen: true });
    await o.run(2300);
    assert.equal((await o.shows()).length, shown);
    assert.ok((await pauses()).length >= heldBefore + 2);
  });

  test('« Tester » still flashes, running or stopped, and ends as usual', async () => {
    const o = await openOverlay();
    await o.send('vel-config', { messages: asPublished('Un'), positions: onlyCell(4) });
    await o.send('vel-full-screen', { fullScreen: true });
    await o.send('vel-flash-now');
    await o.run(1000);
    await o.send('vel-config', quickBeat);
    await o.send('vel-start');
    await o.run(500);
    await o.send('vel-flash-now');
    await o.run(1000);
    const shows = await o.shows();
    assert.equal(shows.length, 2, JSON.stringify(shows));
    assert.ok(shows.every((show) => show.text === 'Un'));
    assert.equal(await flashFacts(o.overlay).then((facts) => facts.style.opacity), '0');
  });
});

describe('vel-flash-now', () => {
  test('when stopped: one test flash, and still stopped', async () => {
    const o = await openOverlay();
    await o.overlay.queueRandom(0.3, 0);
    await o.send('vel-flash-now');
    await o.run(120_000);
    assert.deepEqual(await o.shows(), [{ t: 0, text: initialTexts[1], left: '20vw', top: '32vh' }]);
    assert.deepEqual(onScreen(await o.frames()), [
      { text: initialTexts[1], from: 0.25, frames: 33 },
    ]);
    assert.equal((await o.overlay.randomDraws()).length, 2, 'no pause was drawn');
  });

  test('when running: one extra flash, and the scheduled one comes at its old time', async () => {
    const o = await openOverlay();
    await o.overlay.queueRandom(0.5);
    await o.send('vel-start');
    await o.run(3000);
    await o.overlay.queueRandom(0.99, 0.99, 0, 0);
    await o.send('vel-flash-now');
    await o.run(7000);
    const shows = await o.shows();
    assert.deepEqual(shows, [
      { t: 3000, text: initialTexts[4], left: '80vw', top: '68vh' },
      { t: 10_000, text: initialTexts[0], left: '20vw', top: '32vh' },
    ]);
  });
});

describe('display time', () => {
  // Frames at 60 Hz. A flash counts its time from the first frame that draws
  // it and is hidden at the first frame at least its duration after that one.
  for (const { name, config = {}, lateConfig, flashNowAt, frames } of [
    { name: 'scheduled, 12 ms by default: one frame', frames: 1 },
    {
      name: 'scheduled, 16 ms, under a frame interval: one frame',
      config: { durationMs: 16 },
      frames: 1,
    },
    {
      name: 'scheduled, 17 ms, just over a frame interval: two frames',
      config: { durationMs: 17 },
      frames: 2,
    },
    { name: 'scheduled, 40 ms: three frames', config: { durationMs: 40 }, frames: 3 },
    { name: 'scheduled in test mode: 550 ms, 33 frames', config: { testMode: true }, frames: 33 },
    {
      name: 'test mode switched on after the start still counts',
      lateConfig: { testMode: true },
      frames: 33,
    },
    // Whoever sends it, a duration stays within 5 and 1000 ms.
    { name: 'zero duration: 5 ms, one frame', config: { durationMs: 0 }, frames: 1 },
    { name: 'negative duration: 5 ms, one frame', config: { durationMs: -5 }, frames: 1 },
    {
      name: 'a duration of 99999 ms: held to 1000 ms, 60 frames',
      config: { durationMs: 99_999 },
      frames: 60,
    },
    { name: 'a duration that is text: the one in use', config: { durationMs: '500' }, frames: 1 },
    {
      name: 'flash-now outside test mode: 550 ms',
      config: { durationMs: 12 },
      flashNowAt: 5,
      frames: 33,
    },
    {
      name: 'flash-now ignores a long duration',
      config: { durationMs: 5000 },
      flashNowAt: 100,
      frames: 33,
    },
  ]) {
    test(name, async () => {
      const o = await openOverlay();
      await o.send('vel-config', config);
      await o.overlay.queueRandom(0, 0, 0);
      if (flashNowAt === undefined) {
        await o.send('vel-start');
        if (lateConfig) await o.send('vel-config', lateConfig);
        await o.run(8000);
      } else {
        await o.run(flashNowAt);
        await o.send('vel-flash-now');
      }
      const shown = (await o.shows())[0].t;
      await o.run(2000);
      const drawn = await o.frames();
      assert.deepEqual(onScreen(drawn), [{ text: initialTexts[0], from: drawn[0].t, frames }]);
      assert.ok(
        drawn[0].t > shown && drawn[0].t - shown <= sixtyHertz,
        'drawn from the next frame',
      );
      assert.equal(drawn.length, frames + 1, 'no frame after the one that hides it');
      assert.equal(await o.waitingFrameCallbacks(), 0);
    });
  }

  test('a 12 ms flash is drawn in exactly one frame wherever its timer falls within the frame', async () => {
    const o = await openOverlay();
    await o.send('vel-config', { minInterval: 1, maxInterval: 1, messages: asPublished('Ici') });
    // Pauses of 1001.5 ms: a second is 60 frames, so each flash falls 1.5 ms
    // later in its frame than the one before, twelve of them across a whole frame.
    await o.overlay.queueRandom(...Array.from({ length: 12 }, () => [0.015, 0, 0]).flat());
    await o.send('vel-start');
    await o.run(12 * 1001.5 + 500);
    await o.send('vel-stop');
    const shows = (await o.shows()).slice(0, 12);
    const phases = shows.map((show) => show.t % sixtyHertz);
    assert.ok(Math.max(...phases) - Math.min(...phases) > sixtyHertz - 2, `phases ${phases}`);
    const runs = onScreen(await o.frames()).slice(0, 12);
    assert.deepEqual(
      runs.map((run) => run.frames),
      shows.map(() => 1),
    );
    runs.forEach((run, index) =>
      assert.ok(run.from > shows[index].t && run.from - shows[index].t <= sixtyHertz),
    );
  });

  test('a scheduled flash during a test flash replaces it, and its own check ends both', async () => {
    const o = await openOverlay();
    await o.send('vel-config', {
      messages: asPublished('Premier', 'Second'),
      positions: [true, false, false, false, false, true],
    });
    await o.overlay.queueRandom(0);
    await o.send('vel-start'); // 8 s
    await o.run(7900);
    await o.overlay.queueRandom(0, 0, 0.99, 0.99, 0.5);
    await o.send('vel-flash-now');
    await o.run(2000);
    assert.deepEqual(await o.shows(), [
      { t: 7900, text: 'Premier', left: '20vw', top: '32vh' },
      { t: 8000, text: 'Second', left: '80vw', top: '68vh' },
    ]);
    const drawn = (await o.frames()).map((frame) => frame.text);
    // Six frames of the test flash before 8 s, one of the scheduled flash; the
    // test flash's own check then runs on, over an empty screen, to its end.
    assert.deepEqual(drawn.slice(0, 8), [...Array(6).fill('Premier'), 'Second', null]);
    assert.ok(drawn.slice(8).every((text) => text === null));
    assert.equal(drawn.length, 34, "frames end with the test flash's 33 frames");
    assert.equal(await o.waitingFrameCallbacks(), 0);
  });

  test('a test flash starting within a frame of a scheduled flash is ended by it', async () => {
    const o = await openOverlay();
    await o.send('vel-config', {
      messages: asPublished('Premier', 'Second'),
      positions: [true, false, false, false, false, true],
    });
    await o.overlay.queueRandom(0, 0, 0, 0.5, 0.99, 0.99);
    await o.send('vel-start');
    await o.run(8005);
    await o.send('vel-flash-now');
    await o.run(5000);
    assert.deepEqual(await o.shows(), [
      { t: 8000, text: 'Premier', left: '20vw', top: '32vh' },
      { t: 8005, text: 'Second', left: '80vw', top: '68vh' },
    ]);
    const drawn = (await o.frames()).map((frame) => frame.text);
    assert.deepEqual(drawn.slice(0, 2), ['Premier', null]);
    assert.ok(drawn.slice(2).every((text) => text === null));
  });
});

describe('an overlay that waits off its screens between flashes', () => {
  const primary = { x: 0, y: 0, width: 1280, height: 800 };
  const presenceCalls = (o) =>
    o.session.calls
      .filter(
        (call) =>
          call.command === 'overlay.enter_screens' || call.command === 'overlay.leave_screens',
      )
      .map((call) => call.command.slice('overlay.'.length));

  /** An overlay told whether it leaves its screens, answering both orders (or refusing to bring it). */
  async function presenceOverlay(leavesScreens, { refuse = false } = {}) {
    const o = await openOverlay();
    o.session.answer('overlay.enter_screens', () => {
      if (refuse) throw new Error('no monitor');
      return null;
    });
    o.session.answer('overlay.leave_screens', () => null);
    await o.send('vel-screens', {
      covers: 'primary',
      screens: [primary],
      copies: [],
      leavesScreens,
    });
    await o.send('vel-config', { messages: asPublished('Un'), positions: onlyCell(0) });
    return o;
  }

  test('a flash asks for its screens, shows two frames after the answer and lets them go after its last frame', async () => {
    const o = await presenceOverlay(true);
    await o.send('vel-flash-now');
    await o.session.waitFor(
      () => presenceCalls(o).includes('enter_screens'),
      'the order to bring it',
    );
    assert.deepEqual(await o.shows(), [], 'shown before the overlay is on its screens');
    await o.run(300);
    const [shown] = await o.shows();
    assert.ok(shown && shown.t > sixtyHertz && shown.t < 2 * sixtyHertz, `shown at ${shown?.t}`);
    assert.deepEqual(presenceCalls(o), ['leave_screens', 'enter_screens'], 'let go while it shows');
    // Drawn from the next frame for 33, hidden at the 34th; still there five frames after that.
    await o.run(shown.t + 39 * sixtyHertz - 300);
    assert.deepEqual(
      presenceCalls(o),
      ['leave_screens', 'enter_screens'],
      'let go before its last frame was shown',
    );
    await o.run(1000);
    await o.session.waitFor(() => presenceCalls(o).length === 3, 'the order to let go');
    const [run] = onScreen(await o.frames());
    assert.deepEqual([run.text, run.frames], ['Un', 33]);
    assert.ok(run.from > shown.t && run.from - shown.t <= sixtyHertz, 'drawn from the next frame');
    assert.deepEqual(presenceCalls(o), ['leave_screens', 'enter_screens', 'leave_screens']);
  });

  test('a page told it first lets the overlay go, in case a lost page left it on its screens', async () => {
    const o = await presenceOverlay(true);
    await o.session.waitForCall('overlay.leave_screens');
    await o.send('vel-screens', {
      covers: 'primary',
      screens: [primary],
      copies: [],
      leavesScreens: true,
    });
    await o.send('vel-flash-now');
    await o.session.waitForCall('overlay.enter_screens');
    assert.deepEqual(
      presenceCalls(o),
      ['leave_screens', 'enter_screens'],
      'let go again on the same news',
    );
  });

  test('flashes that overlap keep the overlay on its screens until the last has ended', async () => {
    const o = await presenceOverlay(true);
    await o.send('vel-flash-now');
    await o.session.waitForCall('overlay.enter_screens');
    await o.run(100);
    await o.send('vel-flash-now');
    await o.session.waitFor(() => presenceCalls(o).length === 3, "the second flash's order");
    await o.run(500);
    assert.deepEqual(
      presenceCalls(o),
      ['leave_screens', 'enter_screens', 'enter_screens'],
      'let go before the second ended',
    );
    await o.run(1000);
    await o.session.waitFor(() => presenceCalls(o).length === 4, 'the order to let go');
    assert.equal((await o.shows()).length, 2);
    assert.deepEqual(presenceCalls(o), [
      'leave_screens',
      'enter_screens',
      'enter_screens',
      'leave_screens',
    ]);
  });

  test('an overlay that could not be brought still shows the flash, and says so', async () => {
    const o = await presenceOverlay(true, { refuse: true });
    await o.send('vel-flash-now');
    await o.session.waitForCall('overlay.enter_screens');
    await o.session.waitFor(
      () => o.overlay.console.some((line) => line.type === 'error'),
      'the complaint',
    );
    await o.run(1000);
    assert.equal((await o.shows()).length, 1);
    assert.deepEqual(
      o.overlay.console.filter((line) => line.type === 'error').map((line) => line.text),
      ['[velumetra] overlay not brought onto its screens: no monitor'],
    );
  });

  test('a 12 ms flash is drawn in one frame, as where the overlay never leaves its screens', async () => {
    const o = await presenceOverlay(true);
    await o.send('vel-config', { minInterval: 1, maxInterval: 1 });
    await o.overlay.queueRandom(0, 0, 0);
    await o.send('vel-start');
    await o.run(1000);
    await o.session.waitForCall('overlay.enter_screens');
    await o.run(500);
    assert.deepEqual(
      onScreen(await o.frames()).map((run) => run.frames),
      [1],
    );
  });

  test('where the overlay stays on its screens, a flash asks nothing and shows at once', async () => {
    const o = await presenceOverlay(false);
    await o.send('vel-flash-now');
    await o.run(1000);
    assert.deepEqual(
      (await o.shows()).map((show) => show.t),
      [0],
    );
    assert.deepEqual(presenceCalls(o), []);
  });
});

describe("the screen's frame rate", () => {
  const rates = [60, 75, 144];

  for (const hertz of rates) {
    test(`at ${hertz} Hz: measured from the flash's own frames, told to the control window once it is known`, async () => {
      const o = await openOverlay(viewport, { interval: 1000 / hertz });
      await o.send('vel-config', { minInterval: 1, maxInterval: 1, messages: asPublished('Un') });
      await o.send('vel-flash-now');
      await o.run(100);
      assert.deepEqual(o.frameRates(), [], 'told before the flash ended');
      await o.run(1000);
      const [first] = o.frameRates();
      assert.equal(first?.[0], 'main');
      near(first[1].frameIntervalMs, 1000 / hertz, 'interval after a test flash');
      // Two short scheduled flashes of two frames each: the measure stays, and is not told again.
      await o.overlay.queueRandom(0, 0, 0, 0, 0, 0);
      await o.send('vel-start');
      await o.run(2100);
      assert.equal((await o.shows()).length, 3, 'the test flash and two scheduled ones');
      assert.equal(o.frameRates().length, 1, JSON.stringify(o.frameRates()));
    });
  }

  test('a screen switched to another rate is told its new measure once the flashes have seen it', async () => {
    const o = await openOverlay(viewport, { interval: 1000 / 60 });
    await o.send('vel-flash-now');
    await o.run(1000);
    await o.overlay.page.evaluate((ms) => window.__frameClock.changeInterval(ms), 1000 / 144);
    await o.send('vel-flash-now');
    await o.run(1000);
    const reports = o.frameRates().map(([, { frameIntervalMs }]) => frameIntervalMs);
    assert.equal(reports.length, 2, JSON.stringify(reports));
    near(reports[0], 1000 / 60, 'first measure');
    near(reports[1], 1000 / 144, 'measure at the new rate');
  });

  test('a measure the control window could not be told goes again after the next flash', async () => {
    const o = await openOverlay(viewport, { interval: 1000 / 75 });
    let refused = 0;
    o.session.answer('event.emit_to', (args, { forward }) => {
      if (args.event === 'vel-frame-rate' && refused++ === 0)
        throw new Error('control window away');
      return forward();
    });
    for (let flash = 0; flash < 3; flash += 1) {
      await o.send('vel-flash-now');
      await o.run(1000);
    }
    assert.equal(
      o.frameRates().length,
      2,
      'the refused report, then the one after it; none for the third',
    );
  });

  test('nothing is told before the first flash, nor for a flash that never showed', async () => {
    const o = await openOverlay();
    await o.send('vel-config', {
      minInterval: 1,
      maxInterval: 1,
      positions: onlyCell(0).map(() => false),
    });
    await o.send('vel-start');
    await o.run(3500);
    assert.deepEqual(o.frameRates(), []);
  });

  test("missed frames do not count as the screen's rate", async () => {
    // A busy display misses a frame now and then, so some intervals of the
    // test flash are two or three frames long.
    const missed = [3, 4, 9, 15, 16, 17, 25];
    const o = await openOverlay(viewport, { interval: 1000 / 144, missed });
    await o.send('vel-flash-now');
    await o.run(1000);
    const frames = await o.frames();
    const gaps = frames.slice(1).map((frame, index) => frame.t - frames[index].t);
    assert.ok(
      gaps.some((gap) => gap > 2 * (1000 / 144) - 1e-6),
      `the display missed frames: ${gaps}`,
    );
    const reports = o.frameRates();
    assert.equal(reports.length, 1);
    near(reports[0][1].frameIntervalMs, 1000 / 144, 'interval with missed frames');
  });
});

describe('what is shown where', () => {
  test('markup characters are shown as they are written', async () => {
    const o = await openOverlay();
    const text = '<b>Je</b> & <img src="x" onerror="window.injected = 1"> &amp; vis';
    await o.send('vel-config', { messages: asPublished(text) });
    await o.send('vel-flash-now');
    const facts = await flashFacts(o.overlay);
    assert.equal(facts.text, text);
    assert.equal(facts.elements, 0);
    assert.equal(await o.overlay.page.evaluate(() => window.injected), undefined);
  });

  // [name, text]: the longest of the control page's default texts, and two that are wider than
  // any screen, the last one taller too once wrapped.
  const wordyText = (length) => {
    const words =
      'Je rayonne de calme, de confiance et de gratitude envers la vie chaque jour '.repeat(40);
    return (
      words
        .slice(0, length - 1)
        .trimEnd()
        .padEnd(length - 1, 'e') + '.'
    );
  };
  const texts = [
    ['the longest default text', 'Les pensées positives prennent la première place'],
    ['a 300-character text', wordyText(300)],
    ['a 2,000-character text', wordyText(2000)],
  ];
  for (const size of [viewport, { width: 1024, height: 768 }]) {
    test(`${size.width}×${size.height}: every flash is whole and inside the screen at every cell`, async () => {
      const o = await openOverlay(size);
      const margin = 16;
      const usable = { width: size.width - 2 * margin, height: size.height - 2 * margin };
      const cut = new Set();
      for (const fontSize of [35, 120]) {
        for (const [name, text] of texts) {
          for (let cell = 0; cell < 6; cell += 1) {
            await o.send('vel-config', {
              messages: asPublished(text),
              positions: onlyCell(cell),
              fontSize,
            });
            await o.send('vel-flash-now');
            const box = await flashBox(o.overlay);
            const what = `${name}, ${fontSize} px, cell ${cell}: ${JSON.stringify(box)}`;
            if (box.cut) cut.add(`${name} at ${fontSize} px`);
            assert.ok(
              box.left >= margin - 0.5 && box.right <= size.width - margin + 0.5,
              `across: ${what}`,
            );
            assert.ok(
              box.top >= margin - 0.5 && box.bottom <= size.height - margin + 0.5,
              `down: ${what}`,
            );
            // Centred on the cell, or moved inward just as far as the margin asks.
            const [across, down] = [[0.2, 0.5, 0.8][cell % 3], [0.32, 0.68][Math.floor(cell / 3)]];
            const halfWidth = (box.right - box.left) / 2;
            const halfHeight = (box.bottom - box.top) / 2;
            const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
            const wantedX = clamp(
              size.width * across,
              margin + halfWidth,
              size.width - margin - halfWidth,
            );
            const wantedY = clamp(
              size.height * down,
              margin + halfHeight,
              size.height - margin - halfHeight,
            );
            assert.ok(Math.abs(box.centreX - wantedX) <= 1, `centre x ${wantedX}: ${what}`);
            assert.ok(Math.abs(box.centreY - wantedY) <= 1, `centre y ${wantedY}: ${what}`);
            // Every line centred in the box.
            for (const line of box.lineCentres)
              assert.ok(Math.abs(line - box.centreX) <= 1, `line: ${what}`);
            const lineHeight = 1.2 * fontSize;
            if (box.naturalWidth <= usable.width) {
              assert.equal(box.lines, 1, `one line: ${what}`);
            } else {
              assert.ok(box.lines > 1, `wrapped: ${what}`);
              assert.ok(box.right - box.left >= usable.width - 1, `the usable width: ${what}`);
            }
            if (box.cut) {
              // Shortened after as many lines as fit, with the ellipsis of a clamped box.
              assert.equal(
                box.lineClamp,
                String(Math.floor(usable.height / lineHeight)),
                `lines: ${what}`,
              );
              assert.ok(
                box.bottom - box.top > usable.height - lineHeight,
                `as many lines as fit: ${what}`,
              );
            } else {
              assert.equal(box.lineClamp, 'none', `whole: ${what}`);
            }
          }
        }
      }
      assert.deepEqual(
        [...cut],
        [
          'a 2,000-character text at 35 px',
          'a 300-character text at 120 px',
          'a 2,000-character text at 120 px',
        ],
        'only what is taller than the screen is cut short',
      );
    });
  }

  test('a draw r picks entry floor(r × count) of the texts and of the enabled cells', async () => {
    const o = await openOverlay();
    // The initial record: five texts, cells 0, 2, 3 and 5.
    const cases = [
      [0, 0, 0],
      [0.1999, 0, 0],
      [0.2, 1, 0],
      [0.25, 1, 2],
      [0.39, 1, 2],
      [0.5, 2, 3],
      [0.74, 3, 3],
      [0.75, 3, 5],
      [0.9999, 4, 5],
    ];
    for (const [draw] of cases) {
      await o.overlay.queueRandom(draw, draw);
      await o.send('vel-flash-now');
    }
    assert.deepEqual(
      (await o.shows()).map((show) => [show.text, show.left, show.top]),
      cases.map(([, text, cell]) => [initialTexts[text], ...cellPoints[cell]]),
    );
  });

  test('each cell puts the text centred on its point of the grid', async () => {
    const o = await openOverlay();
    const shares = [
      [0.2, 0.32],
      [0.5, 0.32],
      [0.8, 0.32],
      [0.2, 0.68],
      [0.5, 0.68],
      [0.8, 0.68],
    ];
    for (const [cell, [across, down]] of shares.entries()) {
      await o.send('vel-config', { messages: asPublished('Ici'), positions: onlyCell(cell) });
      await o.send('vel-flash-now');
      const show = (await o.shows()).at(-1);
      assert.deepEqual([show.left, show.top], cellPoints[cell], `cell ${cell}`);
      const geometry = await flashGeometry(o.overlay);
      assert.ok(
        Math.abs(geometry.centreX - viewport.width * across) <= 1,
        `cell ${cell} x ${geometry.centreX}`,
      );
      assert.ok(
        Math.abs(geometry.centreY - viewport.height * down) <= 1,
        `cell ${cell} y ${geometry.centreY}`,
      );
    }
  });
});

describe('every screen', () => {
  // As the native side lays two screens out in one overlay: the primary 1280 × 800 and, to its
  // right, a smaller one of 1024 × 768.
  const primary = { x: 0, y: 0, width: 1280, height: 800 };
  const second = { x: 1280, y: 0, width: 1024, height: 768 };
  const twoScreens = { covers: 'all', screens: [primary, second] };
  const shares = [
    [0.2, 0.32],
    [0.5, 0.32],
    [0.8, 0.32],
    [0.2, 0.68],
    [0.5, 0.68],
    [0.8, 0.68],
  ];

  /** Every flash element, the page's own first: its text, opacity and the centre of its box. */
  function flashCopies(overlay) {
    return overlay.page.evaluate(() =>
      [document.getElementById('flash'), ...document.querySelectorAll('.flash-copy')].map(
        (element) => {
          const box = element.getBoundingClientRect();
          return {
            text: element.textContent,
            opacity: element.style.opacity,
            x: box.left + box.width / 2,
            y: box.top + box.height / 2,
          };
        },
      ),
    );
  }

  test('each cell lies at its own share of each screen, whatever its size', async () => {
    const o = await openOverlay();
    await o.send('vel-screens', twoScreens);
    for (const [cell, [across, down]] of shares.entries()) {
      await o.send('vel-config', {
        screens: 'all',
        messages: asPublished('Partout'),
        positions: onlyCell(cell),
      });
      await o.send('vel-flash-now');
      const copies = await flashCopies(o.overlay);
      assert.equal(copies.length, 2, `cell ${cell}: one flash per screen`);
      [primary, second].forEach((screen, index) => {
        const { x, y, text, opacity } = copies[index];
        assert.equal(text, 'Partout');
        assert.equal(opacity, '1');
        near(
          Math.round(x),
          Math.round(screen.x + screen.width * across),
          `cell ${cell}, screen ${index} x`,
        );
        near(
          Math.round(y),
          Math.round(screen.y + screen.height * down),
          `cell ${cell}, screen ${index} y`,
        );
      });
    }
  });

  test('a screen left of and above the primary gets its cell in its own place', async () => {
    const o = await openOverlay();
    // The overlay's corner is the corner of the box around both: the primary lies inside it.
    const left = { x: 0, y: 0, width: 1920, height: 1080 };
    const shifted = { x: 1920, y: 300, width: 1280, height: 800 };
    await o.send('vel-screens', { covers: 'all', screens: [shifted, left] });
    await o.send('vel-config', {
      screens: 'all',
      messages: asPublished('Ici'),
      positions: onlyCell(5),
    });
    await o.send('vel-flash-now');
    const copies = await flashCopies(o.overlay);
    assert.deepEqual(
      copies.map(({ x, y }) => [Math.round(x), Math.round(y)]),
      [
        [1920 + 1024, 300 + 544],
        [1536, 734],
      ],
    );
  });

  test('every screen shows the same text in the same frames, and hides it in the same frame', async () => {
    const o = await openOverlay();
    await o.send('vel-screens', twoScreens);
    await o.send('vel-config', {
      screens: 'all',
      messages: asPublished('Ensemble'),
      durationMs: 40,
      minInterval: 1,
      maxInterval: 1,
    });
    // A pause of exactly 1 s, the first text, the first cell.
    await o.overlay.queueRandom(0, 0, 0);
    await o.send('vel-start');
    await o.run(1200);
    const frames = await o.frames();
    const drawing = frames.filter(
      (frame) => frame.text !== null || frame.copies.some((copy) => copy !== null),
    );
    assert.equal(drawing.length, 3, '40 ms at 60 Hz: three frames');
    assert.ok(
      drawing.every(
        (frame) =>
          frame.text === 'Ensemble' && frame.copies.length === 1 && frame.copies[0] === 'Ensemble',
      ),
      JSON.stringify(drawing),
    );
  });

  // [what, the record's choice, what the native side said, elements, at the viewport's shares]
  const cases = [
    ['every screen, laid out', 'all', twoScreens, 2, false],
    ['the primary screen, though the overlay still spans both', 'primary', twoScreens, 1, true],
    [
      'every screen, where the overlay lies on one output only',
      'all',
      { covers: 'primary', screens: [primary] },
      1,
      true,
    ],
    ['every screen, before the native side has said where they are', 'all', undefined, 1, true],
    [
      'every screen, from a layout with no usable screen',
      'all',
      { covers: 'all', screens: [{ x: 0, y: 0 }] },
      1,
      true,
    ],
    [
      'every screen, keeping only the usable ones',
      'all',
      { covers: 'all', screens: [second, { x: 'a' }] },
      1,
      false,
    ],
  ];
  for (const [what, choice, layout, elements, onViewport] of cases) {
    test(`one flash per screen only when both sides agree: ${what}`, async () => {
      const o = await openOverlay();
      if (layout) await o.send('vel-screens', layout);
      await o.send('vel-config', { screens: choice, positions: onlyCell(0) });
      await o.send('vel-flash-now');
      const copies = await flashCopies(o.overlay);
      assert.equal(copies.length, elements);
      const show = (await o.shows()).at(-1);
      if (onViewport) assert.deepEqual([show.left, show.top], cellPoints[0]);
      else assert.match(show.left, /px$/);
    });
  }

  test('back on the primary screen, the copies leave the page', async () => {
    const o = await openOverlay();
    await o.send('vel-screens', twoScreens);
    await o.send('vel-config', { screens: 'all' });
    await o.send('vel-flash-now');
    assert.equal((await flashCopies(o.overlay)).length, 2);
    await o.send('vel-config', { screens: 'primary' });
    await o.send('vel-flash-now');
    assert.equal((await flashCopies(o.overlay)).length, 1);
    assert.equal(
      await o.overlay.page.evaluate(() => document.querySelectorAll('.flash-copy').length),
      0,
    );
  });

  // Where one overlay cannot span the screens (a Wayland layer surface per output), each other
  // screen has an overlay of its own, a copy, that shows what the overlay sends it.
  const ownOutput = { covers: 'all', screens: [primary], copies: ['overlay-2'] };
  const look = { fontFamily: 'serif', fontSize: 30, color: '#ff0000', outline: '#000000' };

  async function openCopy(o, label = 'overlay-2') {
    const copy = await o.session.openPage(label, { path: '/overlay.html' });
    sessions.at(-1).copies = [...(sessions.at(-1).copies ?? []), copy];
    await copy.waitForListeners(...events);
    await copy.record('#flash');
    return copy;
  }

  test('the overlay sends each flash it shows to the copies, and the copy shows it as long at its own cell', async () => {
    const o = await openOverlay();
    const copy = await openCopy(o);
    await o.send('vel-screens', ownOutput);
    await o.send('vel-config', {
      screens: 'all',
      messages: asPublished('Partout'),
      durationMs: 40,
      minInterval: 1,
      maxInterval: 1,
      positions: onlyCell(4),
      ...look,
    });
    await o.overlay.queueRandom(0, 0, 0);
    await o.send('vel-start');
    await o.run(1200);
    assert.deepEqual(
      o.session
        .callsOf('event.emit_to', 'overlay')
        .map((call) => call.args)
        .filter((args) => args.event === 'vel-flash-copy'),
      [
        {
          target: 'overlay-2',
          event: 'vel-flash-copy',
          payload: {
            text: 'Partout',
            cell: 4,
            durationMs: 40,
            look: { ...look, opacity: 100, imageSize: 25 },
          },
        },
      ],
    );
    // Each page has its own frame clock, as each output has: the copy counts its frames from
    // the first it draws, the time being stopped while the event travels here.
    await o.session.waitFor(
      () =>
        o.session.deliveries.some(
          (entry) => entry.label === 'overlay-2' && entry.event === 'vel-flash-copy',
        ),
      'the copy to get the flash',
    );
    await o.run(200);
    const runs = onScreen(await copy.page.evaluate(() => window.__frameClock.frames()));
    assert.deepEqual(
      runs.map(({ text, frames }) => [text, frames]),
      [['Partout', 3]],
      '40 ms at 60 Hz',
    );
    assert.deepEqual(
      onScreen(await o.frames()).map(({ text, frames }) => [text, frames]),
      [['Partout', 3]],
    );
    const [shown] = await flashLog(copy, '1');
    assert.deepEqual([shown.left, shown.top], cellPoints[4]);
    const facts = await flashFacts(copy);
    assert.equal(facts.style.color, 'rgb(255, 0, 0)');
    assert.equal(facts.style['font-size'], '30px');
    // A copy never flashes by itself, and sends nothing on: neither the flash nor the frame rate
    // of its own screen, the settings view speaking of the overlay's.
    await o.run(20_000);
    assert.deepEqual(o.session.callsOf('event.emit_to', 'overlay-2'), []);
    assert.deepEqual(await copy.randomDraws(), []);
  });

  test('no copy is sent on the primary screen alone, nor where none is said', async () => {
    const o = await openOverlay();
    for (const [choice, layout] of [
      ['primary', ownOutput],
      ['all', { covers: 'all', screens: [primary] }],
      ['all', { covers: 'all', screens: [primary], copies: [3, null] }],
    ]) {
      await o.send('vel-screens', layout);
      await o.send('vel-config', { screens: choice });
      await o.send('vel-flash-now');
    }
    assert.equal((await o.shows()).length, 3);
    assert.deepEqual(
      o.session.callsOf('event.emit_to').filter((call) => call.args.event === 'vel-flash-copy'),
      [],
    );
  });

  test('a copy shows nothing of a record that is not a flash, says so, and is held to the limits', async () => {
    const o = await openOverlay();
    const copy = await openCopy(o);
    const good = { text: 'Ici', cell: 2, durationMs: 12, look };
    const bad = [
      null,
      'Ici',
      { ...good, text: '  ' },
      { ...good, text: 7 },
      { ...good, cell: 6 },
      { ...good, cell: 1.5 },
      { ...good, cell: -1 },
      { ...good, durationMs: 'long' },
      { ...good, look: null },
      { ...good, look: { ...look, fontSize: '30px' } },
      { ...good, look: { ...look, color: 3 } },
    ];
    for (const record of bad) await o.session.emitTo('overlay-2', 'vel-flash-copy', record);
    await o.run(100);
    assert.deepEqual(await flashLog(copy, '1'), []);
    const errors = copy.console.filter((line) => line.type === 'error');
    assert.equal(errors.length, bad.length);
    assert.ok(
      errors.every((line) => line.text.startsWith('[velumetra] not a flash to copy:')),
      errors[0]?.text,
    );
    // Held to the flash limits: a long one to the test flash's 550 ms, a huge text to 120 px.
    await o.session.emitTo('overlay-2', 'vel-flash-copy', {
      ...good,
      durationMs: 60_000,
      look: { ...look, fontSize: 900 },
    });
    await o.run(2000);
    const runs = onScreen(await copy.page.evaluate(() => window.__frameClock.frames()));
    assert.deepEqual(
      runs.map(({ frames }) => frames),
      [Math.ceil(550 / sixtyHertz)],
    );
    assert.equal((await flashFacts(copy)).style['font-size'], '120px');
  });

  test('asks the native side to cover the chosen screens once per change, keeps a choice it does not know, and says a refusal once', async () => {
    const o = await openOverlay();
    o.session.answer('overlay.cover_screens', ({ screens }) => {
      if (screens === 'all') throw new Error('the monitors are not known yet');
      return null;
    });
    for (const record of [
      { fontSize: 40 },
      { screens: 'all' },
      { fontSize: 41 },
      { screens: 'all' },
      { screens: 'both' },
      { fontSize: 42 },
      { screens: 'primary' },
    ]) {
      await o.send('vel-config', record);
    }
    await o.session.waitFor(
      () =>
        o.session
          .callsOf('overlay.cover_screens', 'overlay')
          .every((call) => 'value' in call || 'error' in call),
      'the answers',
    );
    // 'both' is no choice: the overlay keeps 'all' and asks nothing for it.
    assert.deepEqual(
      o.session.callsOf('overlay.cover_screens', 'overlay').map((call) => call.args),
      [{ screens: 'primary' }, { screens: 'all' }, { screens: 'primary' }],
    );
    await o.session.waitFor(
      () => o.overlay.console.some((line) => line.text.includes('screens not covered')),
      'the refusal',
    );
    assert.deepEqual(
      o.overlay.console.filter((line) => line.type === 'error').map((line) => line.text),
      ['[velumetra] screens not covered: the monitors are not known yet'],
    );
  });
});

describe('looks: opacity, order, pictures', () => {
  /** The flash element's opacity each time it was shown, in order. */
  async function shownOpacities(overlay) {
    const changes = await overlay.recorded('#flash');
    return changes.map((change) => change.style.opacity).filter((opacity) => opacity !== '0');
  }

  // [the record's opacity, the flash's opacity]: whole percentages within 10–100; anything that
  // is not a number keeps the one in use.
  const opacities = [
    [50, '0.5'],
    [10, '0.1'],
    [5, '0.1'],
    [1000, '1'],
    [55.4, '0.55'],
    ['30', '0.55'],
    [null, '0.55'],
  ];
  test('a flash shows at the opacity the record asks, held to its bounds', async () => {
    const o = await openOverlay();
    const seen = [];
    for (const [opacity] of opacities) {
      await o.send('vel-config', { messages: asPublished('Doux'), opacity });
      await o.send('vel-flash-now');
      await o.run(1000);
      seen.push((await shownOpacities(o.overlay)).at(-1));
    }
    assert.deepEqual(
      seen,
      opacities.map(([, shown]) => shown),
    );
  });

  test('« Sans répétition » deals every message once a round, and an unknown order keeps it', async () => {
    const o = await openOverlay();
    const texts = ['Un', 'Deux', 'Trois', 'Quatre'];
    await o.send('vel-config', {
      messages: texts.map((text, index) => ({ id: `m${index}`, text })),
      order: 'no-repeat',
    });
    await o.send('vel-config', { order: 'parfois' });
    for (let flash = 0; flash < 12; flash += 1) {
      await o.send('vel-flash-now');
      await o.run(1000);
    }
    const shown = (await o.shows()).map((show) => show.text);
    assert.equal(shown.length, 12);
    for (let start = 0; start < 12; start += 4) {
      assert.deepEqual([...shown.slice(start, start + 4)].sort(), [...texts].sort(), shown.join());
    }
    shown.slice(1).forEach((text, index) => assert.notEqual(text, shown[index], shown.join()));
  });

  const red = 'a'.repeat(64) + '.png';
  const picture = (image, width, height, id = 'p') => ({ id, image, width, height });

  /** Serves kept pictures to the page as the page scheme does, by content name. */
  async function servePictures(o, pictures) {
    await o.session.context.route(`${harness.origin}/images/**`, (route) => {
      const name = new URL(route.request().url()).pathname.slice('/images/'.length);
      const sides = pictures[name];
      if (!sides) return route.fulfill({ status: 404, body: 'not found' });
      return route.fulfill({ contentType: 'image/png', body: solidPng(...sides, [255, 0, 0]) });
    });
  }

  /** Each flash element's picture box, once every element of the flash holds a decoded one. */
  async function pictureBoxes(overlay, count = 1) {
    await overlay.page.waitForFunction(
      (count) =>
        [...document.querySelectorAll('#flash img, .flash-copy img')].filter(
          (image) => image.complete && image.naturalWidth > 0,
        ).length === count,
      count,
    );
    return overlay.page.evaluate(() =>
      [...document.querySelectorAll('#flash img, .flash-copy img')].map((image) => {
        const box = image.getBoundingClientRect();
        return [box.left, box.top, box.right, box.bottom].map(Math.round);
      }),
    );
  }

  test('a picture is decoded before its first frame and shown for the frames asked, at its cell', async () => {
    const o = await openOverlay();
    await servePictures(o, { [red]: [300, 150] });
    await o.send('vel-config', {
      messages: [picture(red, 300, 150)],
      positions: onlyCell(4),
      durationMs: 40,
      opacity: 60,
    });
    await o.send('vel-flash-now');
    // 25 % of 800 px: 200 px tall, 400 wide at its own proportions, centred on 50 vw, 68 vh.
    assert.deepEqual(await pictureBoxes(o.overlay), [[440, 444, 840, 644]]);
    await o.run(2000);
    const runs = onScreen(await o.frames());
    assert.deepEqual(
      runs.map(({ text, frames }) => [text, frames]),
      [[`picture /images/${red}`, 33]],
      'the test flash of 550 ms: 33 frames, each showing the whole picture',
    );
    assert.deepEqual(await shownOpacities(o.overlay), ['0.6']);
    // A scheduled flash after 8 s: its picture is decoded while the page clock stands still.
    await o.overlay.queueRandom(0, 0, 0);
    await o.send('vel-start');
    await o.run(8000);
    await o.overlay.page.waitForFunction(() => window.__frameClock.waiting() > 0);
    await o.run(1000);
    assert.deepEqual(
      onScreen(await o.frames()).map(({ frames }) => frames),
      [33, 3],
      '40 ms at 60 Hz',
    );
  });

  // [what, the picture's sides, the size asked, the cell, its box on the 1280 × 800 screen]
  const sizes = [
    ['a small share', [300, 150], 5, 4, [600, 524, 680, 564]],
    ['a size above its bound, at 90 %, moved inward', [150, 300], 400, 4, [460, 64, 820, 784]],
    ['a wide picture, narrowed to the screen', [4000, 100], 90, 0, [16, 241, 1264, 272]],
    ['a tall picture, moved inward', [100, 4000], 90, 0, [247, 16, 265, 736]],
  ];
  for (const [what, [width, height], imageSize, cell, box] of sizes) {
    test(`${what}: whole on its screen`, async () => {
      const o = await openOverlay();
      const name = 'b'.repeat(64) + '.png';
      await servePictures(o, { [name]: [width, height] });
      await o.send('vel-config', {
        messages: [picture(name, width, height)],
        positions: onlyCell(cell),
        imageSize,
      });
      await o.send('vel-flash-now');
      assert.deepEqual(await pictureBoxes(o.overlay), [box]);
    });
  }

  test('on every screen, each screen its own picture at its own height', async () => {
    const o = await openOverlay();
    await servePictures(o, { [red]: [200, 100] });
    const primary = { x: 0, y: 0, width: 1280, height: 800 };
    const second = { x: 1280, y: 0, width: 1024, height: 768 };
    await o.send('vel-screens', { covers: 'all', screens: [primary, second] });
    await o.send('vel-config', {
      screens: 'all',
      messages: [picture(red, 200, 100)],
      positions: onlyCell(1),
      imageSize: 50,
    });
    await o.send('vel-flash-now');
    // 400 and 384 px tall, centred on 50 % across and 32 % down of each screen.
    assert.deepEqual(await pictureBoxes(o.overlay, 2), [
      [240, 56, 1040, 456],
      [1408, 54, 2176, 438],
    ]);
  });

  test('a picture sent to a copy shows there, and a message of no known form is never drawn', async () => {
    const o = await openOverlay();
    await servePictures(o, { [red]: [300, 150] });
    await o.send('vel-flash-copy', {
      image: red,
      width: 300,
      height: 150,
      cell: 4,
      durationMs: 40,
      look: { fontFamily: 'serif', fontSize: 30, color: '#ff0000', outline: '#000000' },
    });
    assert.deepEqual(await pictureBoxes(o.overlay), [[440, 444, 840, 644]]);
    await o.run(1000);
    const bad = [
      picture('../etc/passwd', 10, 10),
      picture('c'.repeat(64) + '.svg', 10, 10),
      picture(red, 0, 10),
      picture(red, 10, 9000),
      picture(red, 10.5, 10),
      { id: 'n' },
    ];
    await o.send('vel-config', { messages: bad, positions: onlyCell(4) });
    await o.send('vel-flash-now');
    await o.run(1000);
    assert.equal(onScreen(await o.frames()).length, 1, 'only the copy was drawn');
  });

  test('a picture that cannot be loaded is not shown, says so, and the schedule goes on', async () => {
    const o = await openOverlay();
    await servePictures(o, {});
    const gone = 'd'.repeat(64) + '.png';
    await o.send('vel-config', {
      messages: [picture(gone, 30, 30)],
      minInterval: 1,
      maxInterval: 1,
    });
    await o.overlay.queueRandom(0);
    await o.send('vel-start');
    await o.run(1000);
    await o.overlay.waitForConsole(new RegExp(`^\\[velumetra\\] picture ${gone} not shown:`));
    await o.send('vel-config', { messages: [{ id: 't', text: 'Toujours là' }] });
    await o.run(1200);
    assert.deepEqual(
      onScreen(await o.frames()).map(({ text }) => text),
      ['Toujours là'],
    );
  });
});
