// The control page's start-up and its list as it is kept, asserted through what the overlay page
// receives and what the kept data hold (the native service, played by support/kept-data.mjs).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  controlPagesForThisFile,
  quiet,
  INITIAL_RECORD,
  DEFAULT_ACTIVE_TEXTS,
  DEFAULT_TEXTS,
  EMPTY_LIST_TEXT,
  KeptDataStandIn,
  keptList,
  READY_LINE,
  RECORD_FIELDS,
  STORAGE_KEY,
  storedList,
} from './control-page.mjs';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const DEFAULT_PAIRS = DEFAULT_TEXTS.map((text, index) => [text, index < 5]);

const pages = controlPagesForThisFile();

describe('first start', () => {
  test('seven default entries, five active, kept at once, published once', async () => {
    const control = await pages.open();
    const { page, session } = control;

    assert.deepEqual(await control.items(), DEFAULT_PAIRS);
    assert.deepEqual(await control.counters(), ['5', '7']);
    await session.waitForCall('kept_data.adopt_list');
    await quiet(control);
    assert.deepEqual(
      control.kept.list(),
      (await control.ids()).map((id, index) => [id, ...DEFAULT_PAIRS[index]]),
    );

    await control.waitForConfigs(1);
    assert.deepEqual(control.traffic(), [['vel-config', INITIAL_RECORD]]);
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
      delays.map((delay) => [
        'viewIn',
        '0.34s',
        'cubic-bezier(0.22, 1, 0.36, 1)',
        'both',
        `${delay}ms`,
      ]),
    );
  });
});

describe('kept list', () => {
  test('each change is one kept change, and a reload brings the same list back', async () => {
    const control = await pages.open();
    const ids = await control.ids();

    await control.item("Je mérite ce qu'il y a de meilleur").click();
    await control.session.waitFor(() => control.kept.changes.length === 1, 'the kept change');
    assert.deepEqual(control.kept.changes, [
      { change: { switch: ids[5], active: true }, outcome: 'kept' },
    ]);
    const expected = DEFAULT_PAIRS.map(([text, active], index) => [
      ids[index],
      text,
      index === 5 ? true : active,
    ]);
    assert.deepEqual(control.kept.list(), expected);

    await control.reload();
    assert.deepEqual(await control.ids(), ids);
    assert.deepEqual(await control.counters(), ['6', '7']);
    assert.deepEqual(control.lastConfig().messages, [...DEFAULT_ACTIVE_TEXTS, DEFAULT_TEXTS[5]]);
    assert.deepEqual(
      control.session.callsOf('kept_data.adopt_list').length,
      1,
      'kept once, at the first start',
    );
  });

  test('a kept list is shown as kept, and the web storage of an earlier version is not taken again', async () => {
    const kept = new KeptDataStandIn({
      list: keptList([
        ['Gardé', true],
        ['Éteint', false],
      ]),
    });
    const control = await pages.open({ kept, stored: storedList([['Ancien', true]]) });
    assert.deepEqual(await control.items(), [
      ['Gardé', true],
      ['Éteint', false],
    ]);
    assert.deepEqual(await control.ids(), ['m0', 'm1']);
    await quiet(control);
    assert.deepEqual(control.session.callsOf('kept_data.adopt_list'), []);
    assert.deepEqual(control.lastConfig().messages, ['Gardé']);
  });

  test("each message goes to the overlay as its entry's id and text, in list order", async () => {
    const kept = new KeptDataStandIn({
      list: keptList([
        ['Premier', true],
        ['Éteint', false],
        ['   ', true],
        ['Dernier', true],
      ]),
    });
    const control = await pages.open({ kept });
    await control.waitForConfigs(1);
    assert.deepEqual(control.records()[0].messages, [
      { id: 'm0', text: 'Premier' },
      { id: 'm3', text: 'Dernier' },
    ]);
  });

  // What an earlier version kept in the web storage, at the first start of this one: nothing
  // readable in it gives the defaults; every entry with a text is kept, a flag that is not true
  // counting as off. Either way the list shown is the list kept, and the web storage stays as it
  // was, so nothing in it is lost.
  const earlier = [
    [
      'text that is not JSON (a truncated array)',
      '[{"id":"a","text":"Bonjour","active":true}',
      DEFAULT_PAIRS,
    ],
    ['an object', '{"id":"a","text":"Bonjour","active":true}', DEFAULT_PAIRS],
    ['a number', '42', DEFAULT_PAIRS],
    ['null', 'null', DEFAULT_PAIRS],
    ['a JSON string', '"Bonjour"', DEFAULT_PAIRS],
    ['an array holding null', '[null]', DEFAULT_PAIRS],
    ['an entry whose text is a number', '[{"id":"a","text":7,"active":true}]', DEFAULT_PAIRS],
    ['the empty string', '', DEFAULT_PAIRS],
    ['an entry without `active`', '[{"id":"a","text":"Bonjour"}]', [['Bonjour', false]]],
    ['an entry without `id`', '[{"text":"Bonjour","active":true}]', [['Bonjour', true]]],
    [
      'an entry whose flag is a string',
      '[{"id":"a","text":"Bonjour","active":"true"}]',
      [['Bonjour', false]],
    ],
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
    [
      'half of a UTF-16 pair',
      '[{"id":"a","text":"Un \\ud83d","active":true}]',
      [['Un \ufffd', true]],
    ],
    [
      'a list read in full',
      storedList([
        ['Un', true],
        ['« Deux » 😊', false],
      ]),
      [
        ['Un', true],
        ['« Deux » 😊', false],
      ],
    ],
  ];
  for (const [what, stored, pairs] of earlier) {
    test(`an earlier version's list, ${what}: it is kept as shown, the web storage left as it was`, async () => {
      const control = await pages.open({ stored });
      assert.deepEqual(await control.items(), pairs);
      assert.equal(new Set(await control.ids()).size, pairs.length);
      await control.session.waitForCall('kept_data.adopt_list');
      await quiet(control);
      assert.deepEqual(control.kept.texts(), pairs);
      assert.deepEqual(
        control.kept.list().map(([id]) => id),
        await control.ids(),
      );
      assert.deepEqual(
        control.lastConfig().messages,
        pairs.filter(([, active]) => active).map(([text]) => text),
      );
      assert.deepEqual(await control.storage(), { [STORAGE_KEY]: stored });
    });
  }

  test('the earlier ids are kept, so the first change after the hand-over finds its entry', async () => {
    const control = await pages.open({
      stored: storedList([
        ['Un', true],
        ['Deux', true],
      ]),
    });
    await control.item('Deux').click();
    await control.session.waitFor(() => control.kept.changes.length === 1, 'the kept change');
    assert.deepEqual(control.kept.list(), [
      ['m0', 'Un', true],
      ['m1', 'Deux', false],
    ]);
  });

  test('a kept list that could not be read is set aside: the defaults are kept in its place, and the page says so', async () => {
    const kept = new KeptDataStandIn({ listState: 'unreadable', setAside: true });
    const control = await pages.open({ kept, stored: storedList([['Ancien', true]]) });
    assert.deepEqual(await control.items(), DEFAULT_PAIRS);
    await control.session.waitForCall('kept_data.adopt_list');
    await quiet(control);
    assert.deepEqual(control.kept.texts(), DEFAULT_PAIRS);
    assert.deepEqual(await control.listNote(), {
      text: "La liste enregistrée n'a pas pu être lue\u00a0: elle a été mise de côté, et la liste de départ la remplace.",
      refused: true,
    });
  });

  test('a kept list part of which was set aside shows the rest and says so', async () => {
    const kept = new KeptDataStandIn({ list: keptList([['Reste', true]]), setAside: true });
    const control = await pages.open({ kept });
    assert.deepEqual(await control.items(), [['Reste', true]]);
    assert.match(
      (await control.listNote()).text,
      /^Une partie de la liste enregistrée n'a pas pu être relue/,
    );
  });

  test('when nothing kept can be read, the page changes nothing, and says so at each try', async () => {
    const control = await pages.open({
      beforeOpen: (session) =>
        session.answer('kept_data.open', () => {
          throw new Error('cannot open messages.json: Input/output error');
        }),
    });
    assert.deepEqual(await control.listContent(), [['msg-empty', EMPTY_LIST_TEXT]]);
    const unavailable =
      "La liste enregistrée n'a pas pu être lue\u00a0: elle ne peut pas être modifiée pour l'instant.";
    assert.deepEqual(await control.listNote(), { text: unavailable, refused: true });
    await control.page.click('#add-msg');
    await quiet(control);
    assert.deepEqual(await control.listContent(), [['msg-empty', EMPTY_LIST_TEXT]]);
    assert.deepEqual(await control.listNote(), { text: unavailable, refused: true });
    assert.deepEqual(
      control.session.calls
        .filter((call) => call.command.startsWith('kept_data.'))
        .map((call) => call.command),
      ['kept_data.open'],
      'nothing is written over what could not be read',
    );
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

  test('counted when active, published only when something shows, sent untrimmed, in list order', async () => {
    const control = await pages.open({
      stored: storedList([
        ['   ', true],
        ['Je respire', true],
        ['Jamais envoyé', false],
        ['  Avec des espaces  ', true],
        ['', true],
        ['\u200b\u2060\u00ad', true],
      ]),
    });
    assert.deepEqual(await control.counters(), ['5', '6']);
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
    assert.equal(
      await control.page.evaluate(() => document.querySelectorAll('#confirm-sub *').length),
      0,
    );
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
    await control.add();
    await control.page.keyboard.press('Enter');
    await quiet(control);
    const ids = (await control.storedEntries()).map((entry) => entry.id);
    assert.equal(ids.length, 8);
    assert.equal(new Set(ids).size, 8);
    for (const id of ids) assert.match(id, /^\d+$/);
  });
});
