// While the flashing is on and the overlay holds scheduled flashes back (outside « Plage
// horaire », behind a full-screen window, on a locked screen), it tells the control page why,
// and until when; the page says it on its note line until flashes come again.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { asPublished, controlPagesForThisFile, quiet, storedList } from './control-page.mjs';

const pages = controlPagesForThisFile();

// Pauses of exactly one second: the draw 0 over bounds one second apart.
const beat = { minInterval: 1, maxInterval: 1, messages: asPublished('Un') };

/** A local time on 15 January 2024, "HH:MM:SS". */
function localTime(clock) {
  const [hours, minutes, seconds] = clock.split(':').map(Number);
  return new Date(2024, 0, 15, hours, minutes, seconds).getTime();
}

/** The overlay page alone on a clock paused at `at`, recording what it shows and skips. */
async function overlayAt(at) {
  const session = await pages.harness().newSession({ clock: localTime(at) });
  session.answer('overlay.cover_screens', () => null);
  const overlay = await session.openPage('overlay');
  await overlay.waitForListeners('vel-config', 'vel-start', 'vel-stop', 'vel-screen-locked');
  await overlay.page.evaluate(() => {
    const flash = document.getElementById('flash');
    window.__log = [];
    flash.addEventListener('flash-paused', (event) =>
      window.__log.push(`skipped: ${event.detail?.reason}`),
    );
    new MutationObserver(() => {
      if (flash.style.opacity === '1') window.__log.push('shown');
    }).observe(flash, { attributes: true, attributeFilter: ['style'] });
  });
  const send = (event, payload = {}) => session.emitTo('overlay', event, payload);
  return {
    session,
    send,
    log: () => overlay.page.evaluate(() => window.__log),
    /** Every word the overlay sent the control page so far, in order. */
    async words() {
      await overlay.callsDelivered();
      return session
        .callsOf('event.emit_to', 'overlay')
        .filter((call) => call.args.target === 'main' && call.args.event === 'vel-held-back')
        .map((call) => call.args.payload);
    },
    async start(config, states = []) {
      await send('vel-config', { ...beat, ...config });
      for (const [event, payload] of states) await send(event, payload);
      await overlay.queueRandom(...Array(12).fill(0));
      await send('vel-start');
    },
    async close() {
      const errors = overlay.errors.map((error) => error.message);
      await session.close();
      assert.deepEqual(errors, [], 'the overlay page threw');
    },
  };
}

const hours = (activeFrom, activeUntil) => ({ activeHours: true, activeFrom, activeUntil });
const fullScreen = ['vel-full-screen', { fullScreen: true }];
const locked = ['vel-screen-locked', { locked: true }];

describe('the overlay says why it holds flashes back', () => {
  // [what, local time, settings, native states, the word once flashing starts, what the first
  // flash due does]. Before the start the flashing is off and nothing is held back.
  const cases = [
    [
      'outside the hours',
      '03:00:00',
      hours('08:00', '22:00'),
      [],
      { reason: 'active-hours', resumeAt: '08:00' },
      'skipped: active-hours',
    ],
    [
      'outside overnight hours',
      '12:00:00',
      hours('22:00', '06:00'),
      [],
      { reason: 'active-hours', resumeAt: '22:00' },
      'skipped: active-hours',
    ],
    [
      'outside hours sent without a leading zero',
      '06:00:00',
      hours('7:30', '9:00'),
      [],
      { reason: 'active-hours', resumeAt: '07:30' },
      'skipped: active-hours',
    ],
    ['inside the hours', '12:00:00', hours('08:00', '22:00'), [], { reason: null }, 'shown'],
    [
      'a full-screen window',
      '12:00:00',
      {},
      [fullScreen],
      { reason: 'full-screen' },
      'skipped: full-screen',
    ],
    [
      'a full-screen window, the pause off',
      '12:00:00',
      { pauseInFullScreen: false },
      [fullScreen],
      { reason: null },
      'shown',
    ],
    [
      'a locked screen',
      '12:00:00',
      {},
      [locked],
      { reason: 'screen-locked' },
      'skipped: screen-locked',
    ],
    [
      'a locked screen, the pause off',
      '12:00:00',
      { pauseWhenLocked: false },
      [locked],
      { reason: null },
      'shown',
    ],
    [
      'a locked screen, a full-screen window, outside the hours',
      '03:00:00',
      hours('08:00', '22:00'),
      [fullScreen, locked],
      { reason: 'screen-locked' },
      'skipped: screen-locked',
    ],
    [
      'a full-screen window outside the hours',
      '03:00:00',
      hours('08:00', '22:00'),
      [fullScreen],
      { reason: 'full-screen' },
      'skipped: full-screen',
    ],
    [
      'a pause switch of the wrong kind, which keeps the one in use',
      '12:00:00',
      { pauseWhenLocked: 'non' },
      [locked],
      { reason: 'screen-locked' },
      'skipped: screen-locked',
    ],
  ];
  for (const [what, at, config, states, word, due] of cases) {
    test(`${what}: ${JSON.stringify(word)}`, async () => {
      const o = await overlayAt(at);
      try {
        await o.start(config, states);
        await o.session.clock.runFor(1000);
        // Said when it changes: nothing more when flashes come as before.
        const said = word.reason === null ? [{ reason: null }] : [{ reason: null }, word];
        assert.deepEqual(await o.words(), said);
        assert.deepEqual(await o.log(), [due]);
        await o.session.clock.runFor(3000);
        assert.deepEqual(await o.words(), said, 'said once, however many flashes follow');
      } finally {
        await o.close();
      }
    });
  }

  // [what, the native state that holds flashes back, the way back]: the word goes as soon as
  // flashes may come again, or as the flashing stops, and the next flash due is shown.
  const endings = [
    ['unlocked', locked, (o) => o.send('vel-screen-locked', { locked: false }), 'shown'],
    [
      'the full-screen window gone',
      fullScreen,
      (o) => o.send('vel-full-screen', { fullScreen: false }),
      'shown',
    ],
    [
      'the lock pause switched off',
      locked,
      (o) => o.send('vel-config', { pauseWhenLocked: false }),
      'shown',
    ],
    ['the flashing stopped', locked, (o) => o.send('vel-stop'), null],
  ];
  for (const [what, state, end, next] of endings) {
    test(`the word goes at once: ${what}`, async () => {
      const o = await overlayAt('12:00:00');
      try {
        await o.start({}, [state]);
        await o.session.clock.runFor(1000);
        await end(o);
        const reason = state === locked ? 'screen-locked' : 'full-screen';
        assert.deepEqual(await o.words(), [{ reason: null }, { reason }, { reason: null }]);
        await o.session.clock.runFor(1000);
        assert.deepEqual(await o.log(), [`skipped: ${reason}`, ...(next ? [next] : [])]);
      } finally {
        await o.close();
      }
    });
  }

  test('entering the hours: the word goes with the first flash they let through', async () => {
    const o = await overlayAt('07:59:58');
    try {
      await o.start(hours('08:00', '22:00'));
      await o.session.clock.runFor(3000);
      assert.deepEqual(await o.log(), ['skipped: active-hours', 'shown', 'shown']);
      assert.deepEqual(await o.words(), [
        { reason: null },
        { reason: 'active-hours', resumeAt: '08:00' },
        { reason: null },
      ]);
    } finally {
      await o.close();
    }
  });

  test('« Tester » flashes on a locked screen', async () => {
    const o = await overlayAt('12:00:00');
    try {
      await o.start({}, [locked]);
      await o.send('vel-flash-now');
      await o.session.clock.runFor(1000);
      assert.deepEqual(await o.log(), ['shown', 'skipped: screen-locked']);
    } finally {
      await o.close();
    }
  });
});

describe('the control page says it on its note line', () => {
  const note = (control) => control.page.textContent('#show-note');
  const tell = async (control, word) => {
    // The page listens once its list has loaded, which is after it opened.
    await control.main.waitForListeners('vel-held-back');
    await control.session.emitTo('main', 'vel-held-back', word);
  };

  // [the overlay's word, the line while the flashing is on]
  const cases = [
    [
      { reason: 'active-hours', resumeAt: '08:00' },
      'En dehors de la plage horaire — reprise à 08:00',
    ],
    [
      { reason: 'active-hours', resumeAt: '21:45' },
      'En dehors de la plage horaire — reprise à 21:45',
    ],
    [{ reason: 'active-hours', resumeAt: 'bientôt' }, 'En dehors de la plage horaire'],
    [{ reason: 'active-hours' }, 'En dehors de la plage horaire'],
    [
      { reason: 'full-screen' },
      "Fenêtre en plein écran au premier plan — reprise dès qu'elle le quitte",
    ],
    [{ reason: 'screen-locked' }, 'Écran verrouillé — reprise au déverrouillage'],
    [{ reason: 'haunted' }, ''],
    [{ reason: null }, ''],
    [null, ''],
  ];
  for (const [word, line] of cases) {
    test(`${JSON.stringify(word)}: « ${line} »`, async () => {
      const control = await pages.open();
      await tell(control, word);
      assert.equal(await note(control), '', 'nothing while the switch is off');
      // The overlay says its own word as the flashing starts: this one comes after it.
      await control.page.click('#power');
      await quiet(control);
      await tell(control, word);
      assert.equal(await note(control), line);
      await tell(control, { reason: null });
      assert.equal(await note(control), '', 'the word goes when flashes come again');
    });
  }

  test('the switch turned off hides the word; turned on again, the next word shows', async () => {
    const control = await pages.open();
    await control.page.click('#power');
    await tell(control, { reason: 'screen-locked' });
    assert.equal(await note(control), 'Écran verrouillé — reprise au déverrouillage');
    await control.page.click('#power');
    assert.equal(await note(control), '');
    await control.page.click('#power');
    await tell(control, { reason: 'full-screen' });
    assert.equal(
      await note(control),
      "Fenêtre en plein écran au premier plan — reprise dès qu'elle le quitte",
    );
    await quiet(control);
  });

  test('nothing to show is the first thing to say', async () => {
    const control = await pages.open({ stored: storedList([['Inactif', false]]) });
    await control.page.click('#power');
    await tell(control, { reason: 'full-screen' });
    assert.equal(await note(control), 'Aucun message actif — rien à afficher.');
    await control.item('Inactif').click();
    await control.session.waitFor(
      async () => (await note(control)) !== 'Aucun message actif — rien à afficher.',
      'the list note gone',
    );
    assert.equal(
      await note(control),
      "Fenêtre en plein écran au premier plan — reprise dès qu'elle le quitte",
    );
  });
});
