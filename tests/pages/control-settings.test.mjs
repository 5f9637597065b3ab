// The settings view of the control page: what every control publishes to the overlay, and the
// launch-at-login switch against a stand-in service.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { controlPagesForThisFile, INITIAL_RECORD, quiet } from './control-page.mjs';
import { FLASH_LIMITS, initialSettings } from '../../ui/shared/settings_model.js';
import { SETTINGS_CONTROLS } from '../../ui/control/settings_form.js';

const pages = controlPagesForThisFile();

async function openSettings(options) {
  const control = await pages.open(options);
  await control.waitForConfigs(1);
  await control.page.click('#to-settings');
  return control;
}

describe('number fields', () => {
  // Each field's own limits, the same its arrows keep to.
  const LIMITS = {
    minInterval: [1, 120],
    maxInterval: [1, 120],
    durationMs: [5, 1000],
    fontSize: [10, 120],
    opacity: [10, 100],
    imageSize: [5, 90],
  };
  const withinLimits = (record) =>
    Object.entries(LIMITS).every(
      ([member, [min, max]]) => record[member] >= min && record[member] <= max,
    ) && record.maxInterval >= record.minInterval;

  // [field, record member, text typed into the emptied field, value published, text the field shows
  // once it loses focus]. A text with no number in it keeps the value in use before; a key that
  // would make no number is refused; a power of ten is the number it writes.
  const typed = [
    ['min-interval', 'minInterval', '0', 1, '1'],
    ['min-interval', 'minInterval', '-3', 1, '1'],
    ['min-interval', 'minInterval', '0,5', 1, '1'],
    ['min-interval', 'minInterval', '1', 1, '1'],
    ['min-interval', 'minInterval', '2,5', 2.5, '2,5'],
    ['min-interval', 'minInterval', '2.5', 2.5, '2.5'],
    ['min-interval', 'minInterval', 'abc', 8, '8'],
    ['min-interval', 'minInterval', '', 8, '8'],
    ['max-interval', 'maxInterval', '500', 120, '120'],
    ['max-interval', 'maxInterval', '120', 120, '120'],
    ['max-interval', 'maxInterval', '5', 8, '8'],
    ['max-interval', 'maxInterval', '12,75', 12.75, '12,75'],
    ['max-interval', 'maxInterval', 'x', 12, '12'],
    ['duration', 'durationMs', '0', 5, '5'],
    ['duration', 'durationMs', '3', 5, '5'],
    ['duration', 'durationMs', '5', 5, '5'],
    ['duration', 'durationMs', '99999', 1000, '1000'],
    ['duration', 'durationMs', '1000', 1000, '1000'],
    ['duration', 'durationMs', '7,5', 7.5, '7,5'],
    ['duration', 'durationMs', '', 12, '12'],
    ['font-size', 'fontSize', '99999', 120, '120'],
    ['font-size', 'fontSize', '3', 10, '10'],
    ['font-size', 'fontSize', '10', 10, '10'],
    ['font-size', 'fontSize', '120', 120, '120'],
    ['font-size', 'fontSize', '4e,5x', 120, '120'],
    ['duration', 'durationMs', '1e9', 1000, '1000'],
    ['duration', 'durationMs', '1e999', 1000, '1000'],
    ['duration', 'durationMs', '2,5e1', 25, '25'],
    ['min-interval', 'minInterval', '-1e9', 1, '1'],
    ['max-interval', 'maxInterval', '1e-3', 8, '8'],
    ['font-size', 'fontSize', '40,5', 40.5, '40,5'],
    ['font-size', 'fontSize', '', 35, '35'],
    // Opacity and the images' size are whole percentages.
    ['opacity', 'opacity', '5', 10, '10'],
    ['opacity', 'opacity', '150', 100, '100'],
    ['opacity', 'opacity', '55,4', 55, '55'],
    ['opacity', 'opacity', 'abc', 100, '100'],
    ['image-size', 'imageSize', '95', 90, '90'],
    ['image-size', 'imageSize', '2', 5, '5'],
    ['image-size', 'imageSize', '40,6', 41, '41'],
    ['image-size', 'imageSize', '', 25, '25'],
  ];
  for (const [field, member, keys, published, shown] of typed) {
    test(`${JSON.stringify(keys)} typed in ${field}: ${member} ${published}, shown as "${shown}"`, async () => {
      const control = await openSettings();
      await control.page.fill(`#${field}`, '');
      if (keys) await control.page.keyboard.type(keys);
      await control.page.keyboard.press('Tab');
      assert.equal(await control.page.inputValue(`#${field}`), shown, 'shown once it lost focus');
      await control.page.click('#to-messages');
      await control.page.click('#test-now');
      await control.session.waitFor(
        () => control.orders().includes('vel-flash-now'),
        'the test flash',
      );
      await quiet(control);
      const records = control.configs();
      assert.deepEqual(control.lastConfig(), { ...INITIAL_RECORD, [member]: published });
      const outside = records.filter((record) => !withinLimits(record));
      assert.deepEqual(outside, [], 'every record on the way stays within the limits');
      // On the screen: the test flash uses the value in use.
      const flash = await control.overlay.page.evaluate(
        () => getComputedStyle(document.getElementById('flash')).fontSize,
      );
      assert.equal(flash, `${member === 'fontSize' ? published : 35}px`);
    });
  }

  test('« Ordre » is chosen with the arrow keys, each choice published at once', async () => {
    const control = await openSettings();
    await control.page.focus('#order input[value="random"]');
    await control.page.keyboard.press('ArrowRight');
    await quiet(control);
    assert.equal(control.lastConfig().order, 'no-repeat');
    assert.equal(await control.page.isChecked('#order input[value="no-repeat"]'), true);
    await control.page.keyboard.press('ArrowLeft');
    await quiet(control);
    assert.equal(control.lastConfig().order, 'random');
  });

  test('a shortest pause typed above the longest raises it, in the record and in its field', async () => {
    const control = await openSettings();
    await control.page.fill('#max-interval', '5');
    await control.page.fill('#min-interval', '10');
    await control.page.keyboard.press('Tab');
    await quiet(control);
    assert.deepEqual(control.lastConfig(), { ...INITIAL_RECORD, minInterval: 10, maxInterval: 10 });
    assert.deepEqual(
      [
        await control.page.inputValue('#min-interval'),
        await control.page.inputValue('#max-interval'),
      ],
      ['10', '10'],
    );
  });

  test('the arrows step by 1 between the bounds, each step published', async () => {
    const control = await openSettings();
    await control.page.focus('#font-size');
    await control.page.keyboard.press('ArrowUp');
    await control.waitForConfigs(2);
    await control.page.fill('#font-size', '120');
    await control.page.keyboard.press('ArrowUp');
    await control.page.fill('#duration', '5');
    await control.page.keyboard.press('ArrowDown');
    // Records arrive in the order made, so once the record of this later edit is in, a step the arrows
    // wrongly took at a bound would be in too.
    await control.page.fill('#font-size', '100');
    await control.waitForConfigs(5);
    await quiet(control);
    assert.deepEqual(
      control
        .configs()
        .slice(1)
        .map(({ fontSize, durationMs }) => [fontSize, durationMs]),
      [
        [36, 12],
        [120, 12],
        [120, 5],
        [100, 5],
      ],
    );
  });
});

describe('colours, positions and test mode', () => {
  test('each colour move is published in lower-case hexadecimal', async () => {
    const control = await openSettings();
    await control.page.fill('#color', '#ff8800');
    await control.page.fill('#outline', '#0a0b0c');
    await control.waitForConfigs(3);
    assert.deepEqual(
      control
        .configs()
        .slice(1)
        .map(({ color, outline }) => [color, outline]),
      [
        ['#ff8800', '#222222'],
        ['#ff8800', '#0a0b0c'],
      ],
    );
  });

  test('a click anywhere on a cell toggles it and publishes the six flags in cell order', async () => {
    const control = await openSettings();
    const cells = control.page.locator('#pos-grid label');
    for (const index of [0, 2, 3, 5]) await cells.nth(index).click();
    await cells.nth(4).locator('.cell').click();
    await control.waitForConfigs(6);
    await quiet(control);
    assert.deepEqual(
      control
        .configs()
        .slice(1)
        .map(({ positions }) => positions),
      [
        [false, false, true, true, false, true],
        [false, false, false, true, false, true],
        [false, false, false, false, false, true],
        [false, false, false, false, false, false],
        [false, false, false, false, true, false],
      ],
    );
  });

  for (const { id, field, initial } of [
    { id: 'test-mode', field: 'testMode', initial: false },
    { id: 'pause-full-screen', field: 'pauseInFullScreen', initial: true },
    { id: 'pause-locked', field: 'pauseWhenLocked', initial: true },
  ]) {
    test(`${id} flips at each click and is published at once, with no flash order`, async () => {
      const control = await openSettings();
      assert.equal(await control.page.getAttribute(`#${id}`, 'aria-checked'), String(initial));
      await control.page.click(`#${id}`);
      assert.equal(await control.page.getAttribute(`#${id}`, 'aria-checked'), String(!initial));
      await control.page.click(`#${id}`);
      assert.equal(await control.page.getAttribute(`#${id}`, 'aria-checked'), String(initial));
      await control.waitForConfigs(3);
      await quiet(control);
      assert.deepEqual(
        control
          .configs()
          .slice(1)
          .map((record) => record[field]),
        [!initial, initial],
      );
      assert.deepEqual(control.orders(), []);
    });
  }

  test('the screens choice: a radio group by role and name, chosen by click or by the arrow keys', async () => {
    const control = await openSettings();
    const { page } = control;
    const group = page.getByRole('radiogroup', { name: 'Écrans' });
    const primary = group.getByRole('radio', { name: 'Écran principal' });
    const every = group.getByRole('radio', { name: 'Tous les écrans' });
    assert.deepEqual([await primary.isChecked(), await every.isChecked()], [true, false]);
    await page.getByText('Tous les écrans', { exact: true }).click();
    await control.waitForConfigs(2);
    assert.equal(await every.isChecked(), true);
    // From the keyboard: Tab from the last cell lands on the chosen one, the arrows choose.
    await page.focus('#pos-grid input[data-pos="5"]');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.value), 'all');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await primary.isChecked(), true);
    await page.keyboard.press('ArrowRight');
    await control.waitForConfigs(4);
    await quiet(control);
    assert.deepEqual(
      control.configs().map((record) => record.screens),
      ['primary', 'all', 'primary', 'all'],
    );
    assert.deepEqual(control.lastConfig(), { ...INITIAL_RECORD, screens: 'all' });
    assert.deepEqual(control.orders(), []);
    const configs = control.configs().length;
    await control.reload();
    await control.waitForConfigs(configs + 1);
    assert.equal(control.lastConfig().screens, 'all', 'a reloaded page keeps the choice');
  });

  // Both pages share one page process: after a crash both are loaded again and the overlay gets
  // its last settings and order back from the shell, so the control page must show those.
  test('a reload brings every control back as it was last sent, the switch too, with no order', async () => {
    const control = await openSettings();
    await control.page.fill('#font-size', '80');
    await control.page.fill('#min-interval', '0,5');
    await control.page.fill('#color', '#123456');
    await control.page.click('#test-mode');
    await control.page.click('#pause-full-screen');
    await control.page.click('#pause-locked');
    await control.page.locator('#pos-grid label').nth(1).click();
    await control.page.click('#to-messages');
    await control.page.click('#power');
    await control.session.waitFor(() => control.orders().length === 1, 'vel-start');
    const sent = control.lastConfig();
    const configs = control.configs().length;
    await control.reload();
    await control.waitForConfigs(configs + 1);
    await quiet(control);
    assert.deepEqual(control.lastConfig(), sent);
    assert.deepEqual(control.orders(), ['vel-start'], 'the reloaded page sends no order');
    const shown = await control.page.evaluate(() => ({
      fontSize: document.getElementById('font-size').value,
      minInterval: document.getElementById('min-interval').value,
      color: document.getElementById('color').value,
      testMode: document.getElementById('test-mode').getAttribute('aria-checked'),
      pause: document.getElementById('pause-full-screen').getAttribute('aria-checked'),
      locked: document.getElementById('pause-locked').getAttribute('aria-checked'),
      cell1: document.querySelector('#pos-grid input[data-pos="1"]').checked,
      power: document.getElementById('power').getAttribute('aria-checked'),
      powerLabel: document.getElementById('power-label').textContent,
    }));
    assert.deepEqual(shown, {
      fontSize: '80',
      minInterval: '1',
      color: '#123456',
      testMode: 'true',
      pause: 'false',
      locked: 'false',
      cell1: true,
      power: 'true',
      powerLabel: 'Actif',
    });
    // An arrow step starts from the text brought back, not from the field's default.
    await control.page.click('#to-settings');
    await control.page.focus('#font-size');
    await control.page.keyboard.press('ArrowUp');
    await control.waitForConfigs(configs + 2);
    assert.equal(control.lastConfig().fontSize, 81);
  });

  // [what, the kept copy]: a copy the page cannot use leaves the controls it names at their defaults.
  const damaged = [
    ['not JSON', '{"font-size": '],
    [
      'values of the wrong kind',
      '{"fontSize":"4e5x","color":7,"testMode":"yes","running":1,"positions":[true]}',
    ],
    ['not an object', '"80"'],
  ];
  for (const [what, kept] of damaged) {
    test(`a kept copy that is ${what} leaves the defaults, stopped`, async () => {
      const control = await openSettings();
      const configs = control.configs().length;
      await control.page.evaluate(
        (text) => sessionStorage.setItem('velumetra.controls.v1', text),
        kept,
      );
      await control.reload();
      await control.waitForConfigs(configs + 1);
      assert.deepEqual(control.lastConfig(), INITIAL_RECORD);
      assert.equal(await control.page.getAttribute('#power', 'aria-checked'), 'false');
    });
  }
});

// The form's own markup holds what the page shows before any script runs, and the number fields'
// limits for their arrows: both must be the model's.
test("the form starts as the model's initial record, its number fields at the model's limits", async () => {
  const control = await pages.open();
  await control.waitForConfigs(1);
  const { messages, ...first } = control.records()[0];
  assert.ok(Array.isArray(messages));
  assert.deepEqual(first, initialSettings());
  const fields = Object.fromEntries(
    Object.keys(FLASH_LIMITS).map((name) => [name, SETTINGS_CONTROLS[name].id]),
  );
  const limits = await control.page.evaluate(
    (ids) =>
      Object.fromEntries(
        Object.entries(ids).map(([name, id]) => {
          const field = document.getElementById(id);
          return [name, { min: Number(field.min), max: Number(field.max) }];
        }),
      ),
    fields,
  );
  assert.deepEqual(limits, FLASH_LIMITS);
});

describe('launch at login', () => {
  const autostartSwitch = (control) => control.page.getAttribute('#autostart', 'aria-checked');

  const answers = [
    ['enabled', () => true, 'true'],
    ['disabled', () => false, 'false'],
    [
      'a failed query',
      () => {
        throw new Error('no launch agent folder');
      },
      'false',
    ],
  ];
  for (const [what, answer, shown] of answers) {
    test(`at load, ${what}: the switch shows ${shown}`, async () => {
      const control = await pages.open({ autostart: answer });
      const answered = (call) => 'value' in call || 'error' in call;
      await control.session.waitForCall('launch_at_login.is_enabled', answered);
      await quiet(control);
      assert.equal(await autostartSwitch(control), shown);
      assert.equal(
        control.main.console.filter((line) => /launch agent|autostart/.test(line.text)).length,
        0,
        'a failed query is not reported',
      );
    });
  }

  test('a click flips the switch at once and calls enable or disable; nothing is published', async () => {
    let finishEnable;
    const control = await openSettings();
    control.session.answer(
      'launch_at_login.enable',
      () => new Promise((done) => (finishEnable = () => done(null))),
    );
    control.session.answer('launch_at_login.disable', () => null);

    await control.page.click('#autostart');
    await control.session.waitForCall('launch_at_login.enable');
    assert.equal(await autostartSwitch(control), 'true', 'on before the service answers');
    finishEnable();
    await control.session.waitFor(
      () => 'value' in control.session.callsOf('launch_at_login.enable')[0],
    );

    await control.page.click('#autostart');
    await control.session.waitForCall('launch_at_login.disable');
    assert.equal(await autostartSwitch(control), 'false');
    await quiet(control);
    assert.deepEqual(
      control.session.calls
        .filter((call) => call.command.startsWith('launch_at_login.'))
        .map(({ command, args }) => [command, args]),
      [
        ['launch_at_login.is_enabled', {}],
        ['launch_at_login.enable', {}],
        ['launch_at_login.disable', {}],
      ],
    );
    assert.equal(control.configs().length, 1);
  });

  // A refused change does not stay on screen: the switch shows the system's state again, and the
  // settings view says why.
  const failures = [
    ['enable', false, 'false'],
    ['disable', true, 'true'],
  ];
  for (const [command, enabledAtLoad, shown] of failures) {
    test(`a failed ${command} is said, and the switch goes back to what the system says`, async () => {
      const control = await openSettings({ autostart: enabledAtLoad });
      await control.session.waitFor(
        async () => (await autostartSwitch(control)) === String(enabledAtLoad),
        'the state at load',
      );
      control.session.answer(`launch_at_login.${command}`, () => {
        throw new Error('launchctl refused');
      });
      await control.page.click('#autostart');
      const line = await control.main.waitForConsole(/^autostart toggle failed/);
      assert.equal(line.type, 'error');
      assert.match(line.text, /launchctl refused/);
      await quiet(control);
      assert.equal(await autostartSwitch(control), shown);
      assert.equal(
        await control.page.textContent('#settings-note'),
        "Démarrage à la connexion non modifié\u00a0: l'entrée de démarrage n'a pas pu être écrite. " +
          'Le réglage est resté comme avant.',
      );
    });
  }

  test('the answer at load wins even when it arrives after a click', async () => {
    let answerQuery;
    const control = await openSettings({
      autostart: () => new Promise((done) => (answerQuery = done)),
    });
    control.session.answer('launch_at_login.enable', () => null);
    await control.page.click('#autostart');
    await control.session.waitForCall('launch_at_login.enable');
    answerQuery(false);
    await control.session.waitFor(
      async () => (await autostartSwitch(control)) === 'false',
      'the late answer applied',
    );
  });
});

describe('the note under « Pause en plein écran »', () => {
  const NOTE_STATE = () => {
    const note = document.getElementById('full-screen-note');
    return {
      shown: !note.hidden && note.getClientRects().length > 0,
      text: note.textContent,
      role: note.getAttribute('role'),
      name: note.getAttribute('aria-label'),
      describes:
        document.getElementById('pause-full-screen').getAttribute('aria-describedby') === note.id,
    };
  };
  // [what the native side says, the note's text: none where the pause sees every window or the
  // word is unknown]. A later word replaces the earlier one.
  const reaches = [
    ['every-window', ''],
    [
      'x11-windows',
      'Ce bureau ne montre que ses fenêtres X11\u00a0: une fenêtre Wayland en plein écran ne suspend pas les messages.',
    ],
    [
      'none',
      'Ce bureau ne dit pas quelle fenêtre est en plein écran\u00a0: la pause ne peut pas agir ici.',
    ],
    ['a-later-desktop', ''],
  ];
  for (const [reach, text] of reaches) {
    test(`${reach}: ${text ? 'says what the pause cannot see' : 'no note'}`, async () => {
      const control = await openSettings();
      await control.main.waitForListeners('vel-full-screen-reach');
      assert.equal(
        (await control.page.evaluate(NOTE_STATE)).shown,
        false,
        'a note before the native side spoke',
      );
      // Said the other way first, so that a note left from it would show.
      await control.session.emitTo('main', 'vel-full-screen-reach', {
        reach: text ? 'every-window' : 'none',
      });
      await control.session.emitTo('main', 'vel-full-screen-reach', { reach });
      assert.deepEqual(await control.page.evaluate(NOTE_STATE), {
        shown: text !== '',
        text,
        role: 'note',
        name: 'Limite de la pause en plein écran',
        describes: true,
      });
    });
  }
});
