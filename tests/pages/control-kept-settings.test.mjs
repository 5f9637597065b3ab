// The settings kept between runs beside the list: every control of the settings view comes back
// at the next start, a damaged member alone falls back to its initial value, flashing resumes at
// start only when the resume switch asks for it, and a change that cannot be kept is undone.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  controlPagesForThisFile,
  INITIAL_RECORD,
  KeptDataStandIn,
  keptList,
  quiet,
} from './control-page.mjs';

const pages = controlPagesForThisFile();
// Where earlier versions kept the settings, in the page's web storage.
const SETTINGS_KEY = 'velumetra.settings.v1';
const NBSP = '\u00a0';

/** What the settings view's controls show. */
function controls(control) {
  return control.page.evaluate(() => {
    const text = (id) => document.getElementById(id).value;
    const on = (id) => document.getElementById(id).getAttribute('aria-checked');
    return {
      minInterval: text('min-interval'),
      maxInterval: text('max-interval'),
      duration: text('duration'),
      fontSize: text('font-size'),
      color: text('color'),
      outline: text('outline'),
      positions: [...document.querySelectorAll('#pos-grid input[data-pos]')].map(
        (box) => box.checked,
      ),
      screens: document.querySelector('#screens input:checked')?.value,
      order: document.querySelector('#order input:checked')?.value,
      opacity: text('opacity'),
      imageSize: text('image-size'),
      testMode: on('test-mode'),
      pauseInFullScreen: on('pause-full-screen'),
      pauseWhenLocked: on('pause-locked'),
      activeHours: on('active-hours'),
      activeFrom: text('active-from'),
      activeUntil: text('active-until'),
      resumeAtLaunch: on('resume-at-launch'),
      autostart: on('autostart'),
      power: on('power'),
      powerLabel: document.getElementById('power-label').textContent,
    };
  });
}

const INITIAL_CONTROLS = {
  minInterval: '8',
  maxInterval: '12',
  duration: '12',
  fontSize: '35',
  color: '#ffffff',
  outline: '#222222',
  positions: [true, false, true, true, false, true],
  screens: 'primary',
  order: 'random',
  opacity: '100',
  imageSize: '25',
  testMode: 'false',
  pauseInFullScreen: 'true',
  pauseWhenLocked: 'true',
  activeHours: 'false',
  activeFrom: '08:00',
  activeUntil: '22:00',
  resumeAtLaunch: 'false',
  autostart: 'false',
  power: 'false',
  powerLabel: 'En pause',
};

/** Changes every setting of the view (all but launch at login) and goes back to the messages. */
async function changeEverySetting(control, { resume }) {
  const { page } = control;
  await page.click('#to-settings');
  await page.fill('#min-interval', '2,5');
  await page.fill('#max-interval', '4');
  await page.fill('#duration', '40');
  await page.fill('#font-size', '60');
  await page.fill('#color', '#ff8800');
  await page.fill('#outline', '#0a0b0c');
  for (const cell of [0, 1, 4]) await page.locator('#pos-grid label').nth(cell).click();
  await page.locator('#screens label', { hasText: 'Tous les écrans' }).click();
  await page.locator('#order label', { hasText: 'Sans répétition' }).click();
  await page.fill('#opacity', '55');
  await page.fill('#image-size', '40');
  await page.click('#test-mode');
  await page.click('#pause-full-screen');
  await page.click('#pause-locked');
  await page.click('#active-hours');
  await page.fill('#active-from', '21:30');
  await page.fill('#active-until', '6:15');
  if (resume) await page.click('#resume-at-launch');
  await page.click('#to-messages');
}

const CHANGED_CONTROLS = {
  ...INITIAL_CONTROLS,
  minInterval: '2,5',
  maxInterval: '4',
  duration: '40',
  fontSize: '60',
  color: '#ff8800',
  outline: '#0a0b0c',
  positions: [false, true, true, true, true, true],
  screens: 'all',
  order: 'no-repeat',
  opacity: '55',
  imageSize: '40',
  testMode: 'true',
  pauseInFullScreen: 'false',
  pauseWhenLocked: 'false',
  activeHours: 'true',
  activeFrom: '21:30',
  activeUntil: '06:15',
};

const CHANGED_RECORD = {
  ...INITIAL_RECORD,
  minInterval: 2.5,
  maxInterval: 4,
  durationMs: 40,
  positions: [false, true, true, true, true, true],
  screens: 'all',
  order: 'no-repeat',
  opacity: 55,
  imageSize: 40,
  fontSize: 60,
  color: '#ff8800',
  outline: '#0a0b0c',
  testMode: true,
  pauseInFullScreen: false,
  pauseWhenLocked: false,
  activeHours: true,
  activeFrom: '21:30',
  activeUntil: '06:15',
};

/** The program quits and starts again: a new page with what the last one kept. */
async function startAgain(control, options = {}) {
  const kept = new KeptDataStandIn({
    list: control.kept.list(),
    settings: control.kept.settings(),
  });
  return pages.open({ kept, ...options });
}

/** The `keepCopy` of each settings write so far. */
function copiesAsked(control) {
  return control.session.callsOf('kept_data.write_settings').map((call) => call.args.keepCopy);
}

/** The font size, fill and stroke of the overlay's flash element. */
function flashStyle(control) {
  return control.overlay.page.evaluate(() => {
    const style = getComputedStyle(document.getElementById('flash'));
    return [style.fontSize, style.color, style.getPropertyValue('-webkit-text-stroke-color')];
  });
}

describe('settings kept between runs', () => {
  for (const resume of [false, true]) {
    test(`every setting is back at the next start; resume ${resume ? 'on' : 'off'}: ${
      resume ? 'flashing starts' : 'stopped'
    }`, async () => {
      const first = await pages.open({ autostart: true });
      await changeEverySetting(first, { resume });
      await first.page.click('#power');
      await first.session.waitFor(() => first.orders().includes('vel-start'), 'vel-start');
      await quiet(first);
      const stored = first.kept.settings();
      assert.deepEqual(Object.keys(stored), [
        'minInterval',
        'maxInterval',
        'durationMs',
        'fontSize',
        'imageSize',
        'opacity',
        'color',
        'outline',
        'positions',
        'screens',
        'order',
        'testMode',
        'pauseInFullScreen',
        'pauseWhenLocked',
        'activeHours',
        'activeFrom',
        'activeUntil',
        'resumeAtLaunch',
        'running',
        'shownList',
      ]);
      assert.equal(stored.running, true);

      // Launch at login is the system's to say: off this time, whatever it was before.
      const second = await startAgain(first, { autostart: false });
      await second.waitForConfigs(1);
      await quiet(second);
      assert.deepEqual(await controls(second), {
        ...CHANGED_CONTROLS,
        resumeAtLaunch: String(resume),
        power: String(resume),
        powerLabel: resume ? 'Actif' : 'En pause',
      });
      assert.deepEqual(
        second.configs(),
        [CHANGED_RECORD],
        'the first record holds the kept settings',
      );
      assert.deepEqual(second.orders(), resume ? ['vel-start'] : [], 'an order only to resume');
      assert.deepEqual(
        second.traffic()[0],
        ['vel-config', CHANGED_RECORD],
        'the record before any order',
      );

      // The first flash uses them: « Tester » with nothing touched.
      await second.page.click('#test-now');
      await second.session.waitFor(
        () => second.orders().includes('vel-flash-now'),
        'the test flash',
      );
      assert.deepEqual(second.configs().at(-1), CHANGED_RECORD);
      assert.deepEqual(await flashStyle(second), ['60px', 'rgb(255, 136, 0)', 'rgb(10, 11, 12)']);
    });
  }

  test('stopped at quit: no flashing at the next start, even with the resume switch on', async () => {
    const first = await pages.open();
    await changeEverySetting(first, { resume: true });
    // The second click waits for the first order: quick clicks may rightly send only the last.
    await first.page.click('#power');
    await first.session.waitFor(() => first.orders().join() === 'vel-start', 'on');
    await first.page.click('#power');
    await first.session.waitFor(
      () => first.orders().join() === 'vel-start,vel-stop',
      'on, then off',
    );
    await quiet(first);
    const second = await startAgain(first);
    await second.waitForConfigs(1);
    await quiet(second);
    assert.equal((await controls(second)).power, 'false');
    assert.deepEqual(second.orders(), []);
  });

  test('the list and the settings are kept apart, and the web storage is not written', async () => {
    const first = await pages.open();
    await first.item('Je suis en excellente santé').click();
    await changeEverySetting(first, { resume: false });
    await quiet(first);
    assert.deepEqual(await first.storage(), {});
    assert.ok(first.kept.list().every((entry) => entry.length === 3));
    const second = await startAgain(first);
    assert.equal((await second.items())[0][1], false);
    assert.deepEqual(await controls(second), CHANGED_CONTROLS);
  });
});

// A change of the list is the list's own to keep: the settings and the session copy of the
// controls are written only when a setting or the power switch changes.
describe('a change of the list', () => {
  // Counts the page's writes to its session storage, where the controls are kept for a reload.
  const countSessionWrites = (session) =>
    session.context.addInitScript(() => {
      const setItem = Storage.prototype.setItem;
      window.__sessionWrites = 0;
      Storage.prototype.setItem = function (key, value) {
        if (this === window.sessionStorage) window.__sessionWrites += 1;
        return setItem.call(this, key, value);
      };
    });
  const writes = async (control) => ({
    settings: control.session.callsOf('kept_data.write_settings').length,
    session: await control.page.evaluate(() => window.__sessionWrites),
  });

  const listChanges = [
    ['a message switched off', (control) => control.item('Je suis en excellente santé').click()],
    [
      'an import',
      async (control) => {
        control.session.answer('message_file.import', () => ({
          outcome: 'read',
          lines: ['Je respire', 'Je rayonne'],
        }));
        await control.page.click('#import-list');
      },
    ],
  ];
  for (const [what, change] of listChanges) {
    test(`${what} writes no settings, and is published`, async () => {
      const control = await pages.open({ beforeOpen: countSessionWrites });
      await control.waitForConfigs(1);
      await quiet(control);
      const before = await writes(control);
      await change(control);
      await control.waitForConfigs(2);
      await quiet(control);
      assert.deepEqual(await writes(control), before);
      // The counts see a write: a setting changed next is kept both ways.
      await control.page.click('#to-settings');
      await control.page.click('#test-mode');
      await control.waitForConfigs(3);
      await quiet(control);
      assert.deepEqual(await writes(control), {
        settings: before.settings + 1,
        session: before.session + 1,
      });
    });
  }
});

describe('a damaged kept value', () => {
  const KEPT = {
    minInterval: 2.5,
    maxInterval: 4,
    durationMs: 40,
    fontSize: 60,
    imageSize: 40,
    opacity: 55,
    color: '#ff8800',
    outline: '#0a0b0c',
    positions: [false, true, true, true, true, true],
    screens: 'all',
    order: 'no-repeat',
    testMode: true,
    pauseInFullScreen: false,
    pauseWhenLocked: false,
    activeHours: true,
    activeFrom: '21:30',
    activeUntil: '06:15',
    resumeAtLaunch: true,
    running: true,
  };
  // [what, members changed in the kept value, the record the first publication then holds, whether
  // the flashing resumes]: a damaged member falls back to its initial value alone.
  const damaged = [
    ['a size that is text', { fontSize: '60' }, { ...CHANGED_RECORD, fontSize: 35 }, true],
    ['a size above its limit', { fontSize: 99_999 }, { ...CHANGED_RECORD, fontSize: 35 }, true],
    [
      'a pause below its limit',
      { minInterval: 0 },
      { ...CHANGED_RECORD, minInterval: 8, maxInterval: 8 },
      true,
    ],
    [
      'a colour that is no colour',
      { color: 'rouge' },
      { ...CHANGED_RECORD, color: '#ffffff' },
      true,
    ],
    [
      'a screens choice it does not know',
      { screens: 'both' },
      { ...CHANGED_RECORD, screens: 'primary' },
      true,
    ],
    [
      'five positions',
      { positions: [true, true, true, true, true] },
      { ...CHANGED_RECORD, positions: INITIAL_RECORD.positions },
      true,
    ],
    [
      'an order it does not know',
      { order: 'shuffle' },
      { ...CHANGED_RECORD, order: 'random' },
      true,
    ],
    ['an opacity below its limit', { opacity: 5 }, { ...CHANGED_RECORD, opacity: 100 }, true],
    ['an opacity not whole', { opacity: 55.5 }, { ...CHANGED_RECORD, opacity: 100 }, true],
    ['an opacity that is text', { opacity: '55' }, { ...CHANGED_RECORD, opacity: 100 }, true],
    [
      'an image size above its limit',
      { imageSize: 95 },
      { ...CHANGED_RECORD, imageSize: 25 },
      true,
    ],
    ['a switch that is a number', { testMode: 1 }, { ...CHANGED_RECORD, testMode: false }, true],
    [
      'a pause switch that is text',
      { pauseWhenLocked: 'non' },
      { ...CHANGED_RECORD, pauseWhenLocked: true },
      true,
    ],
    [
      'a time that is no time',
      { activeFrom: '25:00' },
      { ...CHANGED_RECORD, activeFrom: '08:00' },
      true,
    ],
    [
      'a time that is a number',
      { activeUntil: 615 },
      { ...CHANGED_RECORD, activeUntil: '22:00' },
      true,
    ],
    ['a resume switch that is text', { resumeAtLaunch: 'oui' }, CHANGED_RECORD, false],
    ['a member it does not know', { note: 'à la main' }, CHANGED_RECORD, true],
  ];
  // Kept here, the first write puts a copy aside first; kept by an earlier version in the web
  // storage, that stays as it was.
  const sources = [
    ['kept', (text) => ({ kept: new KeptDataStandIn({ settings: JSON.parse(text) }) }), true],
    [
      "in an earlier version's web storage",
      (text) => ({ localStorage: { [SETTINGS_KEY]: text } }),
      false,
    ],
  ];
  for (const [what, changes, record, resumes] of damaged) {
    for (const [where, opening, copied] of sources) {
      test(`${what}, ${where}: that setting alone is at its initial value, and nothing is lost`, async () => {
        const text = JSON.stringify({ ...KEPT, ...changes });
        const control = await pages.open(opening(text));
        await control.waitForConfigs(1);
        await quiet(control);
        assert.deepEqual(control.configs()[0], record);
        assert.deepEqual(control.orders(), resumes ? ['vel-start'] : []);
        assert.deepEqual(
          copiesAsked(control),
          [copied],
          'the first write asks for a copy of a damaged kept value',
        );
        assert.notDeepEqual(control.kept.settings(), JSON.parse(text));
        if (!copied) assert.deepEqual(await control.storage(), { [SETTINGS_KEY]: text });
      });
    }
  }

  for (const [what, text] of [
    ['not JSON', '{"minInterval": 2.5, "fontSi'],
    ['a list', '[60, "#ff8800"]'],
  ]) {
    test(`${what}, in an earlier version's web storage: every setting at its initial value, stopped, the list untouched`, async () => {
      const list = '[{"id":"a","text":"Gardé","active":true}]';
      const control = await pages.open({
        localStorage: { [SETTINGS_KEY]: text, 'velumetra.messages.v1': list },
      });
      await control.waitForConfigs(1);
      await quiet(control);
      assert.deepEqual(await controls(control), INITIAL_CONTROLS);
      assert.deepEqual(control.configs()[0], { ...INITIAL_RECORD, messages: ['Gardé'] });
      assert.deepEqual(control.kept.texts(), [['Gardé', true]]);
      assert.deepEqual(await control.storage(), {
        [SETTINGS_KEY]: text,
        'velumetra.messages.v1': list,
      });
    });
  }

  test('kept settings that could not be read at all: the initial ones, and the settings view says so', async () => {
    const kept = new KeptDataStandIn({
      list: keptList([['Gardé', true]]),
      settingsState: 'unreadable',
    });
    const control = await pages.open({
      kept,
      localStorage: { [SETTINGS_KEY]: JSON.stringify(KEPT) },
    });
    await control.waitForConfigs(1);
    await quiet(control);
    assert.deepEqual(
      await controls(control),
      INITIAL_CONTROLS,
      'the web storage of an earlier version is not taken',
    );
    assert.equal(
      await control.page.textContent('#settings-note'),
      `Les réglages enregistrés n'ont pas pu être lus${NBSP}: ceux par défaut sont utilisés, et une copie des anciens a été gardée.`,
    );
  });

  test('a value kept before « Plage horaire » existed is read in full: the range starts off, 08:00 to 22:00', async () => {
    const { activeHours, activeFrom, activeUntil, ...earlier } = KEPT;
    assert.ok(activeHours && activeFrom && activeUntil);
    const control = await pages.open({ kept: new KeptDataStandIn({ settings: earlier }) });
    await control.waitForConfigs(1);
    await quiet(control);
    assert.deepEqual(control.configs()[0], {
      ...CHANGED_RECORD,
      activeHours: false,
      activeFrom: '08:00',
      activeUntil: '22:00',
    });
    assert.deepEqual(copiesAsked(control), [false]);
  });

  test('a kept value read in full gets no copy', async () => {
    // With the list it names as shown: the start itself then has nothing to write.
    const kept = new KeptDataStandIn({ list: [], settings: { ...KEPT, shownList: 'first' } });
    const control = await pages.open({ kept });
    await control.waitForConfigs(1);
    await control.page.click('#to-settings');
    await control.page.click('#test-mode');
    await quiet(control);
    assert.equal(control.kept.settings().testMode, false);
    assert.deepEqual(copiesAsked(control), [false]);
  });
});

// A change the kept data refuse (a full disk, a folder that became read-only) does not stay on
// screen: the control goes back to what is kept, the overlay gets the kept settings again, and
// the settings view says why.
describe('a change that cannot be kept', () => {
  const changes = [
    ['a switch', (page) => page.click('#test-mode'), { testMode: 'false' }],
    ['a number typed', (page) => page.fill('#duration', '40'), { duration: '12' }],
    [
      'a position',
      (page) => page.locator('#pos-grid label').nth(1).click(),
      { positions: INITIAL_CONTROLS.positions },
    ],
    [
      'the screens',
      (page) => page.locator('#screens label', { hasText: 'Tous les écrans' }).click(),
      { screens: 'primary' },
    ],
  ];
  const reasons = [
    ['full', 'le disque est plein'],
    ['read-only', 'le dossier des données est en lecture seule'],
  ];
  for (const [what, change, shown] of changes) {
    for (const [reason, words] of reasons) {
      test(`${what}, refused as ${reason}: undone at once, and said`, async () => {
        const kept = new KeptDataStandIn();
        const control = await pages.open({ kept });
        await control.waitForConfigs(1);
        await quiet(control);
        const keptBefore = kept.settings();
        kept.capacity = 0;
        kept.refuseWith = reason;
        await control.page.click('#to-settings');
        await change(control.page);
        await control.session.waitFor(
          () => control.kept.changes.length === 0 && control.configs().length >= 3,
          'the undo',
        );
        await quiet(control);
        assert.deepEqual(await controls(control), { ...INITIAL_CONTROLS, ...shown });
        assert.deepEqual(kept.settings(), keptBefore);
        assert.deepEqual(
          control.lastConfig(),
          INITIAL_RECORD,
          'the overlay is back on the kept settings',
        );
        assert.equal(
          await control.page.textContent('#settings-note'),
          `Réglage non enregistré${NBSP}: ${words}. Les réglages sont restés comme avant.`,
        );
      });
    }
  }
});
