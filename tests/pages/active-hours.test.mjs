// « Plage horaire »: while the switch is on, a scheduled flash that falls due outside the range is
// skipped the way a full-screen window skips it, and the schedule keeps its beat. The overlay
// reads the page's clock when a flash is due; here that clock is paused at the local time of
// each case, and each flash falls due exactly one second later.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { asPublished, controlPagesForThisFile, INITIAL_RECORD, quiet } from './control-page.mjs';

const pages = controlPagesForThisFile();

// Pauses of exactly one second: the draw 0 over bounds one second apart.
const beat = { minInterval: 1, maxInterval: 1, messages: asPublished('Un') };

/** A local time on 15 January 2024, "HH:MM:SS", less `earlierMs`. */
function localTime(clock, earlierMs = 0) {
  const [hours, minutes, seconds] = clock.split(':').map(Number);
  return new Date(2024, 0, 15, hours, minutes, seconds).getTime() - earlierMs;
}

/**
 * The overlay page alone, its clock paused one second before `at`, recording what it shows and
 * the scheduled flashes it skips (with their reason).
 */
async function overlayAt(at) {
  const session = await pages.harness().newSession({ clock: localTime(at, 1000) });
  session.answer('overlay.cover_screens', () => null);
  const overlay = await session.openPage('overlay');
  await overlay.waitForListeners('vel-config', 'vel-start', 'vel-flash-now');
  await overlay.page.evaluate(() => {
    const flash = document.getElementById('flash');
    window.__log = [];
    flash.addEventListener('flash-paused', (event) =>
      window.__log.push(`skipped: ${event.detail?.reason}`),
    );
    new MutationObserver(() => {
      if (flash.style.opacity === '1')
        window.__log.push(`shown at ${new Date().toTimeString().slice(0, 8)}`);
    }).observe(flash, { attributes: true, attributeFilter: ['style'] });
  });
  return {
    session,
    overlay,
    send: (event, payload = {}) => session.emitTo('overlay', event, payload),
    log: () => overlay.page.evaluate(() => window.__log),
    async close() {
      const errors = overlay.errors.map((error) => error.message);
      await session.close();
      assert.deepEqual(errors, [], 'the overlay page threw');
    },
  };
}

describe('the rule, at the page clock', () => {
  // [range, switch on, local time the flash falls due, shown]. The start minute is inside, the
  // end minute is not.
  const cases = [
    ['08:00–22:00', true, '12:00:00', true],
    ['08:00–22:00', true, '03:00:00', false],
    ['08:00–22:00', true, '07:59:59', false],
    ['08:00–22:00', true, '08:00:00', true],
    ['08:00–22:00', true, '21:59:59', true],
    ['08:00–22:00', true, '22:00:00', false],
    ['08:00–22:00', false, '03:00:00', true],
    ['22:00–06:00', true, '23:30:00', true],
    ['22:00–06:00', true, '03:00:00', true],
    ['22:00–06:00', true, '12:00:00', false],
    ['22:00–06:00', true, '21:59:59', false],
    ['22:00–06:00', true, '22:00:00', true],
    ['22:00–06:00', true, '05:59:59', true],
    ['22:00–06:00', true, '06:00:00', false],
    ['00:00–06:00', true, '00:00:00', true],
    ['00:00–06:00', true, '23:59:59', false],
    ['09:30–09:30', true, '03:00:00', true],
    ['09:30–09:30', true, '09:30:00', true],
    ['09:30–09:30', true, '09:29:59', true],
  ];
  for (const [range, on, at, shown] of cases) {
    test(`${range}${on ? '' : ' switched off'} at ${at}: ${shown ? 'shown' : 'skipped'}`, async () => {
      const [activeFrom, activeUntil] = range.split('–');
      const o = await overlayAt(at);
      try {
        await o.send('vel-config', { ...beat, activeHours: on, activeFrom, activeUntil });
        await o.overlay.queueRandom(0, 0, 0);
        await o.send('vel-start');
        await o.session.clock.runFor(999);
        assert.deepEqual(await o.log(), [], 'nothing before it is due');
        await o.session.clock.runFor(1);
        assert.deepEqual(await o.log(), [shown ? `shown at ${at}` : 'skipped: active-hours']);
      } finally {
        await o.close();
      }
    });
  }

  test('the schedule keeps its beat outside the range, and flashes come back by themselves', async () => {
    const o = await overlayAt('21:59:58');
    try {
      await o.send('vel-config', {
        ...beat,
        activeHours: true,
        activeFrom: '22:00',
        activeUntil: '06:00',
      });
      await o.overlay.queueRandom(...Array(12).fill(0));
      await o.send('vel-start');
      await o.session.clock.runFor(4000);
      assert.deepEqual(await o.log(), [
        'skipped: active-hours',
        'skipped: active-hours',
        'shown at 22:00:00',
        'shown at 22:00:01',
      ]);
    } finally {
      await o.close();
    }
  });

  test('« Tester » flashes outside the range, running or stopped', async () => {
    const o = await overlayAt('03:00:00');
    try {
      await o.send('vel-config', {
        ...beat,
        activeHours: true,
        activeFrom: '08:00',
        activeUntil: '22:00',
      });
      await o.send('vel-flash-now');
      await o.session.clock.runFor(600);
      await o.overlay.queueRandom(0, 0, 0);
      await o.send('vel-start');
      await o.session.clock.runFor(1000);
      await o.send('vel-flash-now');
      const log = await o.log();
      assert.deepEqual(log, ['shown at 02:59:59', 'skipped: active-hours', 'shown at 03:00:00']);
    } finally {
      await o.close();
    }
  });

  test('a full-screen window is said as the reason when both hold a flash back', async () => {
    const o = await overlayAt('03:00:00');
    try {
      await o.send('vel-config', {
        ...beat,
        activeHours: true,
        activeFrom: '08:00',
        activeUntil: '22:00',
      });
      await o.send('vel-full-screen', { fullScreen: true });
      await o.overlay.queueRandom(0);
      await o.send('vel-start');
      await o.session.clock.runFor(1000);
      assert.deepEqual(await o.log(), ['skipped: full-screen']);
    } finally {
      await o.close();
    }
  });
});

async function openSettings(options) {
  const control = await pages.open(options);
  await control.waitForConfigs(1);
  await control.page.click('#to-settings');
  return control;
}

const note = (control) =>
  control.page.$eval('#active-hours-note', (element) =>
    element.checkVisibility() ? element.textContent : null,
  );

describe('the switch and its two times in the settings view', () => {
  test('off at first, 08:00 to 22:00; the switch, by pointer or keyboard, publishes at once', async () => {
    const control = await openSettings();
    assert.deepEqual(
      await control.page.evaluate(() => ({
        role: document.getElementById('active-hours').getAttribute('role'),
        name: document.getElementById('active-hours').getAttribute('aria-label'),
        checked: document.getElementById('active-hours').getAttribute('aria-checked'),
        from: document.getElementById('active-from').value,
        until: document.getElementById('active-until').value,
      })),
      { role: 'switch', name: 'Plage horaire', checked: 'false', from: '08:00', until: '22:00' },
    );
    assert.equal(await control.page.getByRole('switch', { name: 'Plage horaire' }).count(), 1);
    assert.equal(
      await control.page.getByRole('textbox', { name: 'Début de la plage horaire' }).count(),
      1,
    );
    assert.equal(
      await control.page.getByRole('textbox', { name: 'Fin de la plage horaire' }).count(),
      1,
    );
    await control.page.click('#active-hours');
    await control.waitForConfigs(2);
    assert.deepEqual(control.lastConfig(), { ...INITIAL_RECORD, activeHours: true });
    await control.page.focus('#active-hours');
    await control.page.keyboard.press('Space');
    await control.waitForConfigs(3);
    assert.equal(control.lastConfig().activeHours, false);
    await control.page.keyboard.press('Enter');
    await control.waitForConfigs(4);
    assert.equal(control.lastConfig().activeHours, true);
  });

  test('a time is published once it reads as one, in HH:MM', async () => {
    const control = await openSettings();
    await control.page.fill('#active-from', '');
    await control.page.keyboard.type('7:30');
    await control.waitForConfigs(2);
    await quiet(control);
    // "", "7", "7:", "7:3" are no time: only "7:30" is sent.
    assert.equal(control.configs().length, 2);
    assert.deepEqual(control.lastConfig(), { ...INITIAL_RECORD, activeFrom: '07:30' });
    await control.page.keyboard.press('Tab');
    assert.equal(await control.page.inputValue('#active-from'), '07:30');
    assert.equal(await note(control), null);
    await control.page.fill('#active-until', '06:00');
    await control.waitForConfigs(3);
    assert.deepEqual(control.lastConfig(), {
      ...INITIAL_RECORD,
      activeFrom: '07:30',
      activeUntil: '06:00',
    });
  });

  for (const [what, typed] of [
    ['an hour past 23', '25:00'],
    ['minutes past 59', '21:75'],
    ['letters', 'midi'],
    ['no minutes', '22'],
    ['an empty field', ''],
  ]) {
    test(`${what}: the last valid time stays, is shown again when the field is left, and is said`, async () => {
      const control = await openSettings();
      await control.page.fill('#active-until', '23:15');
      await control.waitForConfigs(2);
      await control.page.fill('#active-until', typed);
      assert.equal(await control.page.getAttribute('#active-until', 'aria-invalid'), 'true');
      await control.page.keyboard.press('Tab');
      await quiet(control);
      assert.equal(control.configs().length, 2, 'nothing published for a text that is no time');
      assert.equal(await control.page.inputValue('#active-until'), '23:15');
      assert.equal(await note(control), 'Heure non valide (HH:MM)\u00a0: 23:15 est conservée.');
      // Any publication still carries the kept time.
      await control.page.click('#active-hours');
      await control.waitForConfigs(3);
      assert.deepEqual(control.lastConfig(), {
        ...INITIAL_RECORD,
        activeHours: true,
        activeUntil: '23:15',
      });
      // A valid time takes over and the note goes.
      await control.page.fill('#active-until', '05:45');
      await control.waitForConfigs(4);
      assert.equal(control.lastConfig().activeUntil, '05:45');
      assert.equal(await note(control), null);
      assert.equal(await control.page.getAttribute('#active-until', 'aria-invalid'), null);
    });
  }

  test('Enter in a field with no time puts the kept one back and says so', async () => {
    const control = await openSettings();
    await control.page.fill('#active-from', '8h');
    await control.page.keyboard.press('Enter');
    assert.equal(await control.page.inputValue('#active-from'), '08:00');
    assert.equal(await note(control), 'Heure non valide (HH:MM)\u00a0: 08:00 est conservée.');
  });

  test('a reload of the page keeps the switch and the times it showed', async () => {
    const control = await openSettings();
    await control.page.click('#active-hours');
    await control.page.fill('#active-from', '22:00');
    await control.page.fill('#active-until', '6:00');
    await control.waitForConfigs(4);
    await control.reload();
    await control.session.waitFor(
      () => control.configs().length >= 5,
      'the reloaded page publishing',
    );
    assert.deepEqual(control.lastConfig(), {
      ...INITIAL_RECORD,
      activeHours: true,
      activeFrom: '22:00',
      activeUntil: '06:00',
    });
  });
});
