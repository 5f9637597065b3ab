// The messages view of the control page: toggling, editing in place, deleting, adding, and the
// two orders it sends to the overlay.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  controlPagesForThisFile,
  DEFAULT_ACTIVE_TEXTS,
  DEFAULT_TEXTS,
  EMPTY_LIST_TEXT,
  holdPublications,
  quiet,
  storedList,
  textsOf,
} from './control-page.mjs';

const pages = controlPagesForThisFile();

/** The page's view of one item's edit button. */
function editButtonState(control, index = 0) {
  return control.page.evaluate((at) => {
    const button = document.querySelectorAll('#msg-list > li.msg')[at].querySelector('.act.edit');
    return {
      confirm: button.classList.contains('confirm'),
      title: button.title,
      label: button.getAttribute('aria-label'),
      drawing: Array.from(button.querySelectorAll('path'), (path) => path.getAttribute('d')),
    };
  }, index);
}

const PENCIL = ['M12 20h9', 'M16.5 3.5a2.12 2.12 0 0 1 3 3L7 19l-4 1 1-4Z'];
const CHECK = ['M5 13l4 4L19 7'];

describe('toggling', () => {
  const targets = [
    ['the dot', '.msg-dot', true],
    ['the text', '.msg-text', true],
    ['the edit button', '.act.edit', false],
    ['the delete button', '.act.del', false],
  ];
  for (const [what, selector, toggles] of targets) {
    test(`a click on ${what} ${toggles ? 'toggles' : 'does not toggle'} the entry`, async () => {
      const control = await pages.open();
      await control.waitForConfigs(1);
      const item = control.item(DEFAULT_TEXTS[0]);
      await item.hover();
      await item.locator(selector).click();
      if (toggles) {
        assert.deepEqual((await control.items())[0], [DEFAULT_TEXTS[0], false]);
        assert.deepEqual(await control.counters(), ['4', '7']);
        assert.equal((await control.storedEntries())[0].active, false);
        await control.waitForConfigs(2);
        assert.deepEqual(control.lastConfig().messages, DEFAULT_TEXTS.slice(1, 5));
      } else {
        // Escape ends the edit, or answers the delete question with « Annuler ».
        await control.page.keyboard.press('Escape');
        assert.equal(
          await control.page.evaluate(() => document.getElementById('confirm-modal').open),
          false,
        );
        assert.deepEqual((await control.items())[0], [DEFAULT_TEXTS[0], true]);
        assert.deepEqual(await control.counters(), ['5', '7']);
      }
    });
  }

  test('Space and Enter on a focused item toggle it; keys on its buttons do not', async () => {
    const control = await pages.open();
    await control.waitForConfigs(1);
    const item = control.item(DEFAULT_TEXTS[0]);
    // A switch shows once it is kept, a moment after the key.
    const firstShows = (active) =>
      control.page.waitForFunction(
        (on) => document.querySelector('#msg-list > li.msg')?.classList.contains('active') === on,
        active,
      );
    await item.locator('.msg-text').focus();
    await control.page.keyboard.press('Space');
    await firstShows(false);
    await control.page.keyboard.press('Enter');
    await firstShows(true);
    assert.deepEqual((await control.items())[0], [DEFAULT_TEXTS[0], true]);
    assert.equal((await control.storedEntries())[0].active, true);
    await item.locator('.act.del').focus();
    await control.page.keyboard.press('Space');
    await control.page.click('#confirm-cancel');
    assert.deepEqual((await control.items())[0], [DEFAULT_TEXTS[0], true]);
  });

  test('clicking inside the edit field does not toggle the entry', async () => {
    const control = await pages.open();
    await control.clickAction(DEFAULT_TEXTS[5], 'edit');
    await control.page.click('.msg-edit');
    await control.page.keyboard.press('Enter');
    assert.deepEqual((await control.items())[5], [DEFAULT_TEXTS[5], false]);
  });
});

describe('inline edit', () => {
  const BLANK = "Un message ne peut pas être vide\u00a0: le texte d'avant est gardé.";
  // [what, typed, how the edit ends, the text then kept, or null when the old one stays, the
  // note the list then shows]
  const commits = [
    [
      'Enter keeps the text trimmed',
      '  Je rayonne  ',
      (c) => c.page.keyboard.press('Enter'),
      'Je rayonne',
      '',
    ],
    [
      'Enter on a blank field is refused',
      '    ',
      (c) => c.page.keyboard.press('Enter'),
      null,
      BLANK,
    ],
    [
      'Enter on a field of invisible characters is refused',
      '\u200b\u2060\ufeff',
      (c) => c.page.keyboard.press('Enter'),
      null,
      BLANK,
    ],
    ['Escape keeps the old text', 'Autre chose', (c) => c.page.keyboard.press('Escape'), null, ''],
    [
      'leaving the field commits',
      'Par la sortie',
      (c) => c.page.click('.foot-note'),
      'Par la sortie',
      '',
    ],
    [
      'the confirm button commits, and its press does not end the edit first',
      'Par le bouton',
      (c) => c.page.locator('.msg.editing .act.edit').click(),
      'Par le bouton',
      '',
    ],
  ];
  for (const [what, typed, commit, expected, note] of commits) {
    test(`${what}; a kept text is published once, nothing else is`, async () => {
      const control = await pages.open();
      await control.waitForConfigs(1);
      const old = DEFAULT_TEXTS[1];
      await control.clickAction(old, 'edit');

      const editing = await control.page.evaluate(() => {
        const item = document.querySelectorAll('#msg-list > li.msg')[1];
        const field = item.querySelector('input.msg-edit');
        return {
          editing: item.classList.contains('editing'),
          texts: item.querySelectorAll('.msg-text').length,
          label: field.getAttribute('aria-label'),
          focused: document.activeElement === field,
          selected: [field.selectionStart, field.selectionEnd, field.value.length],
        };
      });
      const length = old.length;
      assert.deepEqual(editing, {
        editing: true,
        texts: 0,
        label: 'Modifier le message',
        focused: true,
        selected: [0, length, length],
      });
      assert.deepEqual(await editButtonState(control, 1), {
        confirm: true,
        title: 'Confirmer',
        label: 'Confirmer',
        drawing: CHECK,
      });
      assert.equal(control.configs().length, 1, 'starting an edit publishes nothing');

      await control.page.fill('.msg-edit', typed);
      await commit(control);
      if (expected !== null) await control.waitForConfigs(2);
      await quiet(control);

      const text = expected ?? old;
      assert.deepEqual((await control.items())[1], [text, true]);
      assert.equal(await control.page.locator('.msg.editing, .msg-edit').count(), 0);
      assert.deepEqual(await editButtonState(control, 1), {
        confirm: false,
        title: 'Modifier',
        label: 'Modifier',
        drawing: PENCIL,
      });
      const id = (await control.ids())[1];
      assert.deepEqual(
        control.kept.changes,
        expected === null ? [] : [{ change: { edit: id, text }, outcome: 'kept' }],
      );
      assert.equal(control.kept.texts()[1][0], text);
      assert.equal(control.configs().length, expected === null ? 1 : 2);
      assert.equal(control.lastConfig().messages[1], text);
      assert.deepEqual(await control.listNote(), { text: note, refused: note !== '' });
    });
  }

  test('pressing the confirm button keeps the field focused; releasing it commits', async () => {
    const control = await pages.open();
    await control.clickAction(DEFAULT_TEXTS[3], 'edit');
    await control.page.fill('.msg-edit', 'Pas encore');
    await control.page.locator('.msg.editing .act.edit').hover();
    await control.page.mouse.down();
    const pressed = await control.page.evaluate(() => ({
      editing: document.querySelectorAll('.msg.editing').length,
      focused: document.activeElement?.classList.contains('msg-edit'),
    }));
    assert.deepEqual(pressed, { editing: 1, focused: true });
    await control.page.mouse.up();
    assert.deepEqual((await control.items())[3], ['Pas encore', true]);
    assert.equal(await control.page.locator('.msg.editing').count(), 0);
  });

  test('starting another edit commits the one in progress', async () => {
    const control = await pages.open();
    await control.clickAction(DEFAULT_TEXTS[0], 'edit');
    await control.page.fill('.msg-edit', 'Premier');
    await control.clickAction(DEFAULT_TEXTS[2], 'edit');
    assert.equal(await control.page.locator('.msg.editing').count(), 1);
    await control.page.keyboard.type('Troisième');
    await control.page.keyboard.press('Enter');
    const texts = (await control.items()).map(([text]) => text);
    assert.deepEqual(texts.slice(0, 3), ['Premier', DEFAULT_TEXTS[1], 'Troisième']);
  });
});

describe('deleting', () => {
  const dialog = (control) =>
    control.page.evaluate(() => ({
      open: document.getElementById('confirm-modal').open,
      title: document.querySelector('#confirm-modal .modal-title').textContent,
      line: document.getElementById('confirm-sub').textContent,
    }));

  // Both ways of saying no: the button, and Escape, which a modal dialog takes as « Annuler ».
  const refusals = [
    ['"Annuler"', (control) => control.page.click('#confirm-cancel')],
    ['Escape', (control) => control.page.keyboard.press('Escape')],
  ];
  for (const [how, refuse] of refusals) {
    test(`the dialog asks with the text, a click beside it does nothing, ${how} changes nothing`, async () => {
      const control = await pages.open();
      await control.waitForConfigs(1);
      await quiet(control);
      const callsBefore = control.session.calls.length;
      await control.clickAction(DEFAULT_TEXTS[2], 'del');

      const open = {
        open: true,
        title: 'Supprimer\u00a0?',
        line: `«\u00a0${DEFAULT_TEXTS[2]}\u00a0»`,
      };
      assert.deepEqual(await dialog(control), open);
      await control.page.mouse.click(4, 4);
      assert.deepEqual(await dialog(control), open);

      await refuse(control);
      assert.equal((await dialog(control)).open, false);
      await quiet(control);
      assert.equal(await control.page.locator('#msg-list > li.msg').count(), 7);
      assert.deepEqual(await control.counters(), ['5', '7']);
      assert.deepEqual(control.kept.changes, []);
      assert.equal(control.session.calls.length, callsBefore);
    });
  }

  test('a confirmed delete is kept first; counters and overlay follow, and the item fades for 150 ms', async () => {
    const control = await pages.open({
      clock: true,
      stored: storedList([
        ['Je suis calme', true],
        ['Je suis calme', true],
        ['Je respire', false],
      ]),
    });
    await control.waitForConfigs(1);
    const first = control.page.locator('#msg-list > li.msg').first();
    await first.hover();
    await first.locator('.act.del').click();
    await control.page.click('#confirm-ok');

    assert.equal(
      await control.page.evaluate(() => document.getElementById('confirm-modal').open),
      false,
    );
    await control.waitForConfigs(2);
    assert.deepEqual(control.kept.changes, [{ change: { remove: 'm0' }, outcome: 'kept' }]);
    assert.deepEqual(
      control.kept.list().map(([id]) => id),
      ['m1', 'm2'],
    );
    assert.deepEqual(await control.counters(), ['1', '2']);
    assert.deepEqual(control.lastConfig().messages, ['Je suis calme']);
    const leaving = await first.evaluate(({ style }) => [
      style.transitionProperty,
      style.transitionDuration,
      style.transitionTimingFunction,
      style.opacity,
      style.transform,
    ]);
    assert.deepEqual(leaving, [
      'opacity, transform',
      '0.15s, 0.15s',
      'ease, ease',
      '0',
      'translateX(-10px)',
    ]);
    // The fade must show: the entrance animation's end state may not hold the item visible.
    await waitUntil(
      async () => (await first.evaluate((item) => getComputedStyle(item).opacity)) === '0',
    );

    await control.session.clock.runFor(149);
    assert.equal(await control.page.locator('#msg-list > li.msg').count(), 3);
    await control.session.clock.runFor(1);
    assert.deepEqual(await control.items(), [
      ['Je suis calme', true],
      ['Je respire', false],
    ]);
    assert.deepEqual(await control.ids(), ['m1', 'm2']);
  });

  test('deleting the last entry shows the empty-list text', async () => {
    const control = await pages.open({ clock: true, stored: storedList([['Seule', true]]) });
    await control.clickAction('Seule', 'del');
    await control.page.click('#confirm-ok');
    await control.waitForConfigs(2);
    await control.session.clock.runFor(150);
    assert.deepEqual(await control.listContent(), [['msg-empty', EMPTY_LIST_TEXT]]);
    assert.deepEqual(await control.counters(), ['0', '0']);
    assert.equal(await control.stored(), '[]');
    await control.waitForConfigs(2);
    assert.deepEqual(control.lastConfig().messages, []);
  });
});

describe('adding', () => {
  test('"Ajouter" on an empty list: kept and published at once, then edited in place', async () => {
    const control = await pages.open({ stored: '[]' });
    await control.waitForConfigs(1);
    await control.add();

    assert.equal(await control.page.locator('.msg-empty').count(), 0);
    assert.deepEqual(await control.items(), [['Nouvelle affirmation', true]]);
    assert.deepEqual(await control.counters(), ['1', '1']);
    const added = await control.page.evaluate(() => {
      const field = document.querySelector('.msg.editing .msg-edit');
      return {
        focused: document.activeElement === field,
        selected: [field.selectionStart, field.selectionEnd],
        animation: field.closest('li').style.animation,
      };
    });
    assert.deepEqual(added, {
      focused: true,
      selected: [0, 'Nouvelle affirmation'.length],
      animation: '',
    });
    assert.deepEqual(
      (await control.storedEntries()).map(({ text, active }) => [text, active]),
      [['Nouvelle affirmation', true]],
    );
    await control.waitForConfigs(2);
    assert.deepEqual(control.lastConfig().messages, ['Nouvelle affirmation']);

    // Leaving the field untouched keeps the text; a second entry's typing replaces its text.
    await control.page.click('.foot-note');
    await control.add();
    await control.page.keyboard.type('Je respire');
    await control.page.keyboard.press('Enter');
    assert.deepEqual(await control.items(), [
      ['Nouvelle affirmation', true],
      ['Je respire', true],
    ]);
    assert.deepEqual(await control.counters(), ['2', '2']);
    await control.session.waitFor(
      () => control.lastConfig().messages.join('|') === 'Nouvelle affirmation|Je respire',
      'both entries published',
    );
  });

  const escapes = [
    ['Escape right after « Ajouter » takes the new entry back out', async () => {}, false],
    [
      'Escape after typing in the new entry takes it back out too',
      (c) => c.page.keyboard.type('Je commence'),
      false,
    ],
    [
      'Escape in a later edit of an added entry keeps it',
      async (c) => {
        await c.page.keyboard.press('Enter');
        await c.page.locator('.msg:last-child .act.edit').click();
      },
      true,
    ],
  ];
  for (const [what, before, kept] of escapes) {
    test(what, async () => {
      const control = await pages.open();
      await control.waitForConfigs(1);
      await control.add();
      await before(control);
      await control.page.keyboard.press('Escape');
      const texts = kept ? [...DEFAULT_TEXTS, 'Nouvelle affirmation'] : DEFAULT_TEXTS;
      // Taking the entry back out is a change kept first, shown after.
      await control.session.waitFor(
        () => control.kept.list().length === texts.length,
        'the list kept',
      );
      await quiet(control);
      assert.deepEqual(
        (await control.items()).map(([text]) => text),
        texts,
      );
      assert.deepEqual(await control.counters(), [kept ? '6' : '5', String(texts.length)]);
      assert.deepEqual(
        (await control.storedEntries()).map(({ text }) => text),
        texts,
      );
      await quiet(control);
      const published = kept
        ? [...DEFAULT_ACTIVE_TEXTS, 'Nouvelle affirmation']
        : DEFAULT_ACTIVE_TEXTS;
      assert.deepEqual(control.lastConfig().messages, published);
      if (!kept)
        assert.equal(await control.page.evaluate(() => document.activeElement.id), 'add-msg');
    });
  }

  test('a new entry at the end of a long list is scrolled into view', async () => {
    const pairs = Array.from({ length: 30 }, (_, index) => [`Affirmation ${index + 1}`, true]);
    const control = await pages.open({ stored: storedList(pairs) });
    await control.add();
    const visible = await control.page.evaluate(() => {
      const list = document.getElementById('msg-list').getBoundingClientRect();
      const item = document.querySelector('.msg.editing').getBoundingClientRect();
      return item.top >= list.top - 0.5 && item.bottom <= list.bottom + 0.5;
    });
    assert.equal(visible, true);
  });
});

describe('orders to the overlay', () => {
  test('the power switch publishes, waits, then starts or stops', async () => {
    const control = await pages.open();
    await control.waitForConfigs(1);
    const power = () =>
      control.page.evaluate(() => [
        document.getElementById('power').getAttribute('aria-checked'),
        document.getElementById('power-label').textContent,
        document.getElementById('power-label').style.color,
      ]);

    const gate = holdPublications(control.session);
    await control.page.click('#power');
    assert.deepEqual(await power(), ['true', 'Actif', 'var(--accent-2)']);
    await control.session.waitFor(() => gate.count() === 1, 'the held publication');
    await quiet(control);
    assert.deepEqual(control.orders(), [], 'no order before its publication has gone through');
    await gate.release();
    await control.session.waitFor(() => control.orders().length === 1, 'vel-start');
    // The texts have not changed: the record leaves them out.
    const { messages, ...settings } = control.configs()[0];
    assert.deepEqual(messages, DEFAULT_ACTIVE_TEXTS);
    assert.deepEqual(control.traffic().slice(1), [
      ['vel-config', settings],
      ['vel-start', {}],
    ]);

    await control.page.click('#power');
    assert.deepEqual(await power(), ['false', 'En pause', 'var(--text-3)']);
    await control.session.waitFor(() => control.orders().length === 2, 'vel-stop');
    assert.deepEqual(
      control
        .traffic()
        .slice(3)
        .map(([event]) => event),
      ['vel-config', 'vel-stop'],
    );
  });

  test('the texts go to the overlay in the first record and after each change to the list only', async () => {
    const control = await pages.open();
    await control.waitForConfigs(1);
    const steps = [
      ['the power switch', (c) => c.page.click('#power'), false],
      ['an item switched off', (c) => c.item(DEFAULT_TEXTS[0]).click(), true],
      ['« Tester »', (c) => c.page.click('#test-now'), false],
      [
        'a setting',
        (c) => c.page.click('#to-settings').then(() => c.page.click('#test-mode')),
        false,
      ],
      [
        'an item edited',
        async (c) => {
          await c.page.click('#to-messages');
          await c.clickAction(DEFAULT_TEXTS[1], 'edit');
          await c.page.keyboard.type('Je respire');
          await c.page.keyboard.press('Enter');
        },
        true,
      ],
    ];
    for (const [what, step, withTexts] of steps) {
      const before = control.records().length;
      await step(control);
      await quiet(control);
      const records = control.records().slice(before);
      assert.ok(records.length > 0, `${what} publishes`);
      const withTextsEach = records.map((record) => 'messages' in record);
      assert.deepEqual(withTextsEach, [withTexts, ...Array(records.length - 1).fill(false)], what);
    }
    assert.deepEqual(control.lastConfig().messages, [
      'Je respire',
      ...DEFAULT_ACTIVE_TEXTS.slice(2),
    ]);
    assert.equal(control.lastConfig().testMode, true);
  });

  test('texts that did not reach the overlay go again with the next record', async () => {
    const control = await pages.open();
    await control.waitForConfigs(1);
    let refuse = true;
    control.session.answer('event.emit_to', (args, { forward }) => {
      if (refuse && args.event === 'vel-config') throw new Error('overlay unreachable');
      return forward();
    });
    await control.item(DEFAULT_TEXTS[0]).click();
    await control.main.waitForConsole(/overlay unreachable/);
    refuse = false;
    await control.page.click('#power');
    await control.session.waitFor(() => control.orders().length === 1, 'vel-start');
    assert.deepEqual(textsOf(control.records().at(-1).messages), DEFAULT_ACTIVE_TEXTS.slice(1));
  });

  test('two quick clicks: both orders match the switch as it stands when they are sent', async () => {
    const control = await pages.open();
    await control.waitForConfigs(1);
    const gate = holdPublications(control.session);
    await control.page.click('#power');
    await control.page.click('#power');
    await control.session.waitFor(() => gate.count() === 2, 'two held publications');
    await gate.release();
    await control.session.waitFor(() => control.orders().length === 2, 'two orders');
    await quiet(control);
    assert.deepEqual(control.orders(), ['vel-stop', 'vel-stop']);
    assert.equal(await control.page.getAttribute('#power', 'aria-checked'), 'false');
  });

  test('a failed publication sends no order and leaves the switch as clicked', async () => {
    const control = await pages.open();
    await control.waitForConfigs(1);
    control.session.answer('event.emit_to', (args, { forward }) => {
      if (args.event === 'vel-config') throw new Error('overlay unreachable');
      return forward();
    });
    await control.page.click('#power');
    await control.main.waitForConsole(/overlay unreachable/);
    await quiet(control);
    assert.deepEqual(control.orders(), []);
    assert.equal(await control.page.getAttribute('#power', 'aria-checked'), 'true');
  });

  test('"Tester" with the power off: one test flash, the power stays off', async () => {
    const control = await pages.open();
    await control.waitForConfigs(1);
    const gate = holdPublications(control.session);
    await control.page.click('#test-now');
    await control.session.waitFor(() => gate.count() === 1, 'the held publication');
    await quiet(control);
    assert.deepEqual(control.orders(), []);
    await gate.release();
    await control.session.waitFor(() => control.orders().length === 1, 'vel-flash-now');
    await quiet(control);
    const traffic = control.traffic().slice(1);
    assert.deepEqual(
      traffic.map(([event]) => event),
      ['vel-config', 'vel-flash-now'],
    );
    assert.deepEqual(traffic[1][1], {});
    assert.equal(await control.page.getAttribute('#power', 'aria-checked'), 'false');
    assert.equal(await control.page.textContent('#power-label'), 'En pause');
  });
});

describe('views', () => {
  test('the two view buttons switch views, keep the settings and publish nothing', async () => {
    const control = await pages.open();
    await control.waitForConfigs(1);
    const active = () =>
      control.page.$$eval('#app > section.view', (views) =>
        views.filter((view) => view.classList.contains('is-active')).map((view) => view.id),
      );
    assert.deepEqual(await active(), ['view-messages']);
    await control.page.click('#to-settings');
    assert.deepEqual(await active(), ['view-settings']);
    await control.page.fill('#font-size', '50');
    await control.page.click('#to-messages');
    assert.deepEqual(await active(), ['view-messages']);
    await control.page.click('#to-settings');
    assert.equal(await control.page.inputValue('#font-size'), '50');
    await quiet(control);
    assert.equal(control.configs().length, 2, 'only the font size was published');
  });
});

/** Polls `check` in real time (CSS transitions do not follow the paused page clock). */
async function waitUntil(check, limitMs = 3000) {
  const end = Date.now() + limitMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error('condition not reached in time');
    await new Promise((done) => setTimeout(done, 20));
  }
}
