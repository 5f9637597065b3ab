// The control page's start-up and its message store, asserted through what the overlay page
// receives and what local storage holds.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  controlPagesForThisFile,
  INITIAL_RECORD,
  DEFAULT_ACTIVE_TEXTS,
  DEFAULT_TEXTS,
  EMPTY_LIST_TEXT,
  READY_LINE,
  RECORD_FIELDS,
  STORAGE_KEY,
  storedList,
} from './control-page.mjs';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const DEFAULT_PAIRS = DEFAULT_TEXTS.map((text, index) => [text, index < 5]);

const pages = controlPagesForThisFile();

describe('first start', () => {
  test('seven default entries, five active, published once, nothing stored', async () => {
    const control = await pages.open();
    const { page, session } = control;

    assert.deepEqual(await control.items(), DEFAULT_PAIRS);
    assert.deepEqual(await control.counters(), ['5', '7']);
    assert.equal(await control.stored(), null);

    await control.waitForConfigs(1);
    assert.deepEqual(control.traffic(), [
      ['vel-config', INITIAL_RECORD],
    ]);
    assert.deepEqual(Object.keys(control.lastConfig()), RECORD_FIELDS);

    const power = await page.evaluate(() => ({
      label: document.getElementById('power-label').textContent,
      colour: document.getElementById('power-label').style.color,
      checked: document.getElementById('power').getAttribute('aria-checked'),
    }));
    assert.deepEqual(power, { label: 'En pause', colour: 'var(--text-3)', checked: 'false' });

    // The launch-at-login query goes out before the first publication, the ready line after it.
    const [query] = session.callsOf('launch_at_login.is_enabled', 'main');
    const [publication] = session.callsOf('event.emit_to', 'main');
    const ready = control.main.console.find((line) => line.text === READY_LINE);
    assert.ok(query.seq < publication.seq && publication.seq < ready.seq);

    const ids = await control.ids();
    assert.equal(new Set(ids).size, 7);
    for (const id of ids) assert.match(id, UUID_V4);
  });

  test('list items enter one after the other, the delay capped at 300 ms', async () => {
    const pairs = Array.from({ length: 14 }, (_, index) => [`Affirmation ${index + 1}`, true]);
    const { page } = await pages.open({ stored: storedList(pairs) });
    const animations = await page.$$eval('#msg-list > li.msg', (items) =>
      items.map(({ style }) => [
        style.animationName,
        style.animationDuration,
        style.animationTimingFunction,
        style.animationFillMode,
        style.animationDelay,
      ]),
    );
    const delays = [0, 28, 56, 84, 112, 140, 168, 196, 224, 252, 280, 300, 300, 300];
    assert.deepEqual(
      animations,
      delays.map((delay) => ['viewIn', '0.34s', 'cubic-bezier(0.22, 1, 0.36, 1)', 'both', `${delay}ms`]),
    );
  });
});

describe('storage', () => {
  test('the first change writes compact JSON, and a reload brings the same list back', async () => {
    const control = await pages.open();
    const ids = await control.ids();

    await control.item("Je mérite ce qu'il y a de meilleur").click();

    const expected = DEFAULT_PAIRS.map(([text, active], index) => ({
      id: ids[index],
      text,
      active: index === 5 ? true : active,
    }));
    // Compact, members in order, accented letters as they are.
    assert.equal(await control.stored(), JSON.stringify(expected));
    assert.match(await control.stored(), /"text":"Je rééquilibre mon énergie intérieure"/);

    await control.reload();
    assert.equal(await control.stored(), JSON.stringify(expected));
    assert.deepEqual(await control.ids(), ids);
    assert.deepEqual(await control.counters(), ['6', '7']);
    assert.deepEqual(control.lastConfig().messages, [...DEFAULT_ACTIVE_TEXTS, DEFAULT_TEXTS[5]]);
  });

  // Nothing readable in it: the defaults, and the stored value is left alone until a change.
  const unusable = [
    ['text that is not JSON (a truncated array)', '[{"id":"a","text":"Bonjour","active":true}'],
    ['an object', '{"id":"a","text":"Bonjour","active":true}'],
    ['a number', '42'],
    ['null', 'null'],
    ['a JSON string', '"Bonjour"'],
    ['an array holding null', '[null]'],
    ['an entry whose text is a number', '[{"id":"a","text":7,"active":true}]'],
    ['the empty string', ''],
  ];
  for (const [what, stored] of unusable) {
    test(`${what}: the defaults, and the stored value is left alone`, async () => {
      const control = await pages.open({ stored });
      assert.deepEqual(await control.items(), DEFAULT_PAIRS);
      assert.deepEqual(await control.counters(), ['5', '7']);
      await control.waitForConfigs(1);
      assert.deepEqual(control.lastConfig().messages, DEFAULT_ACTIVE_TEXTS);
      assert.equal(await control.stored(), stored);
    });
  }

  // Partly readable: every entry with a text is kept; a flag that is not true counts as off.
  const salvaged = [
    ['an entry without `active`', '[{"id":"a","text":"Bonjour"}]', [['Bonjour', false]]],
    ['an entry without `id`', '[{"text":"Bonjour","active":true}]', [['Bonjour', true]]],
    ['an entry whose flag is a string', '[{"id":"a","text":"Bonjour","active":"true"}]', [['Bonjour', false]]],
    [
      'one good entry beside a bad one',
      '[{"id":"a","text":"Bonjour","active":true},{"id":"b"}]',
      [['Bonjour', true]],
    ],
    [
      'two entries with one id',
      '[{"id":"a","text":"Un","active":true},{"id":"a","text":"Deux","active":false}]',
      [
        ['Un', true],
        ['Deux', false],
      ],
    ],
  ];
  for (const [what, stored, pairs] of salvaged) {
    test(`${what}: the readable entries, with distinct ids; the stored value is left alone`, async () => {
      const control = await pages.open({ stored });
      assert.deepEqual(await control.items(), pairs);
      assert.equal(new Set(await control.ids()).size, pairs.length);
      await control.waitForConfigs(1);
      assert.deepEqual(
        control.lastConfig().messages,
        pairs.filter(([, active]) => active).map(([text]) => text),
      );
      assert.equal(await control.stored(), stored);
      assert.ok(control.main.console.some((line) => line.text.includes('not fully readable')));
    });
  }

  test('the first change copies a damaged stored value aside before replacing it', async () => {
    const stored = '{"not":"a list"}';
    const control = await pages.open({ stored });
    await control.item(DEFAULT_TEXTS[0]).click();
    const entries = await control.storedEntries();
    assert.deepEqual(
      entries.map(({ text, active }) => [text, active]),
      DEFAULT_PAIRS.map(([text, active], index) => [text, index === 0 ? false : active]),
    );
    assert.equal(await control.page.evaluate(() => localStorage.getItem('velumetra.messages.v1.unreadable')), stored);
  });

  test('a stored list read in full gets no copy', async () => {
    const control = await pages.open({ stored: storedList([['Bonjour', true]]) });
    await control.item('Bonjour').click();
    assert.deepEqual(await control.page.evaluate(() => Object.keys(localStorage).sort()), [
      STORAGE_KEY,
      'velumetra.settings.v1',
    ]);
  });

  test('an empty stored list stays empty: no defaults come back, no message is published', async () => {
    const control = await pages.open({ stored: '[]' });
    assert.deepEqual(await control.listContent(), [['msg-empty', EMPTY_LIST_TEXT]]);
    assert.deepEqual(await control.counters(), ['0', '0']);
    await control.waitForConfigs(1);
    assert.deepEqual(control.lastConfig().messages, []);

    await control.reload();
    assert.deepEqual(await control.listContent(), [['msg-empty', EMPTY_LIST_TEXT]]);
    assert.equal(await control.stored(), '[]');
  });

  test('counted when active, published only when not blank, sent untrimmed, in list order', async () => {
    const control = await pages.open({
      stored: storedList([
        ['   ', true],
        ['Je respire', true],
        ['Jamais envoyé', false],
        ['  Avec des espaces  ', true],
        ['', true],
      ]),
    });
    assert.deepEqual(await control.counters(), ['4', '5']);
    await control.waitForConfigs(1);
    assert.deepEqual(control.lastConfig().messages, ['Je respire', '  Avec des espaces  ']);
  });

  test('texts are shown as text, never read as markup', async () => {
    const text = '<img src=x onerror="window.injected=1"><b>gras</b> & co';
    const control = await pages.open({ stored: storedList([[text, true]]) });
    const shown = await control.page.evaluate(() => ({
      text: document.querySelector('.msg-text').textContent,
      elements: document.querySelectorAll('#msg-list img, #msg-list b').length,
    }));
    assert.deepEqual(shown, { text, elements: 0 });
    await control.clickAction(text, 'del');
    assert.equal(await control.page.textContent('#confirm-sub'), `«\u00a0${text}\u00a0»`);
    assert.equal(await control.page.evaluate(() => document.querySelectorAll('#confirm-sub *').length), 0);
    await control.page.click('#confirm-cancel');
    assert.equal(await control.page.evaluate(() => window.injected), undefined);
  });
});

describe('entry ids', () => {
  test('without a UUID generator the ids are strings of digits, also for added entries', async () => {
    const control = await pages.open({
      beforeOpen: (session) =>
        session.context.addInitScript(() => {
          Object.defineProperty(Crypto.prototype, 'randomUUID', { value: undefined });
        }),
    });
    await control.page.click('#add-msg');
    await control.page.keyboard.press('Enter');
    const ids = (await control.storedEntries()).map((entry) => entry.id);
    assert.equal(ids.length, 8);
    assert.equal(new Set(ids).size, 8);
    for (const id of ids) assert.match(id, /^\d+$/);
  });
});
