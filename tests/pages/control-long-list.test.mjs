// A long list in the messages view: only the rows in view are in the document, yet the list
// scrolls, reads and is worked from the keyboard as if every row were there; and the counters,
// before and after the list has loaded.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  controlPagesForThisFile,
  DEFAULT_ACTIVE_TEXTS,
  quiet,
  storedList,
} from './control-page.mjs';

const pages = controlPagesForThisFile();

const COUNT = 10_000;
const text = (index) => `Affirmation numéro ${index + 1}`;
// Every third entry is off, so that the counters differ.
const LONG_LIST = storedList(
  Array.from({ length: COUNT }, (_, index) => [text(index), index % 3 !== 0]),
);
const ACTIVE = COUNT - Math.ceil(COUNT / 3);
const NARROW_NBSP = '\u202f';

/** The rows in the document, as [place in the list, text, whether in the list's view]. */
function drawnRows(control) {
  return control.page.evaluate(() => {
    const list = document.getElementById('msg-list').getBoundingClientRect();
    return [...document.querySelectorAll('#msg-list > li.msg')].map((item) => {
      const box = item.getBoundingClientRect();
      return [
        Number(item.getAttribute('aria-posinset')),
        item.querySelector('.msg-text')?.textContent ?? item.querySelector('.msg-edit').value,
        box.bottom > list.top && box.top < list.bottom,
      ];
    });
  });
}

function checkRows(rows, { name = text } = {}) {
  assert.ok(rows.length > 0 && rows.length <= 40, `${rows.length} rows in the document`);
  const first = rows[0][0];
  rows.forEach(([place, shown], offset) => {
    assert.equal(place, first + offset, 'the rows drawn follow each other');
    assert.equal(shown, name(place - 1));
  });
  const inView = rows.filter(([, , visible]) => visible).map(([place]) => place);
  assert.ok(inView.length >= 5, 'the view is full of rows');
  return { first, last: rows.at(-1)[0], inView };
}

/** Scrolls the list to `where` (pixels, or 'end'; anything else leaves it), then lets two frames
 * pass. */
function scrollListTo(control, where) {
  return control.page.evaluate(async (target) => {
    const list = document.getElementById('msg-list');
    if (target === 'end') list.scrollTop = list.scrollHeight;
    else if (typeof target === 'number') list.scrollTop = target;
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  }, where);
}

function focusedRow(control) {
  return control.page.evaluate(() => {
    const item = document.activeElement.closest('#msg-list > li.msg');
    if (!item) return null;
    const list = document.getElementById('msg-list').getBoundingClientRect();
    const box = document.activeElement.getBoundingClientRect();
    return {
      place: Number(item.getAttribute('aria-posinset')),
      part: document.activeElement.className,
      whollyInView: box.top >= list.top - 0.5 && box.bottom <= list.bottom + 0.5,
    };
  });
}

describe('a list of ten thousand messages', () => {
  test('only the rows in view and a few beside them are drawn; screen readers hear the whole count', async () => {
    const control = await pages.open({ stored: LONG_LIST });
    const { first, inView } = checkRows(await drawnRows(control));
    assert.equal(first, 1);
    assert.equal(inView[0], 1);
    const semantics = await control.page.evaluate(() => {
      const list = document.getElementById('msg-list');
      const items = [...list.querySelectorAll('li.msg')];
      return {
        setSizes: [...new Set(items.map((item) => item.getAttribute('aria-setsize')))],
        busy: list.getAttribute('aria-busy'),
        scrollRows: list.scrollHeight / items[0].getBoundingClientRect().height,
      };
    });
    assert.deepEqual(semantics.setSizes, [String(COUNT)]);
    assert.equal(semantics.busy, null, 'no longer busy once drawn');
    assert.ok(
      Math.abs(semantics.scrollRows - COUNT) < 1,
      `the list scrolls as ${semantics.scrollRows} rows`,
    );
    assert.deepEqual(await control.counters(), [`6${NARROW_NBSP}666`, `10${NARROW_NBSP}000`]);
    assert.equal(ACTIVE, 6666);
  });

  test('scrolled to its end, the list shows its last rows, the last without a separator', async () => {
    const control = await pages.open({ stored: LONG_LIST });
    await scrollListTo(control, 'end');
    const { last, inView } = checkRows(await drawnRows(control));
    assert.equal(last, COUNT);
    assert.equal(inView.at(-1), COUNT, 'the last row is in view');
    const separators = await control.page.evaluate(() =>
      [...document.querySelectorAll('#msg-list > li.msg')]
        .slice(-2)
        .map((item) => getComputedStyle(item, '::after').content),
    );
    assert.deepEqual(separators, ['""', 'none']);

    // Back half way, and then to the top: the rows drawn are those in view again.
    await scrollListTo(control, 53 * 4000);
    const middle = checkRows(await drawnRows(control));
    assert.ok(
      middle.inView[0] > 3900 && middle.inView[0] < 4100,
      `row ${middle.inView[0]} in view`,
    );
    await scrollListTo(control, 0);
    assert.equal(checkRows(await drawnRows(control)).first, 1);
  });

  test('back from the settings, the list shows the rows it showed', async () => {
    const control = await pages.open({ stored: LONG_LIST });
    await scrollListTo(control, 53 * 5000);
    const before = checkRows(await drawnRows(control)).inView;
    await control.page.click('#to-settings');
    await control.page.click('#to-messages');
    await scrollListTo(control, 'where it is');
    assert.deepEqual(checkRows(await drawnRows(control)).inView, before);
  });

  test('Tab goes on through the rows beyond the first screen, and Shift+Tab back', async () => {
    const control = await pages.open({ stored: LONG_LIST });
    await control.page.locator('#msg-list .msg-text').first().focus();
    // Three stops a row: its text, « Modifier », « Supprimer ».
    for (let stop = 0; stop < 3 * 30; stop += 1) await control.page.keyboard.press('Tab');
    assert.deepEqual(await focusedRow(control), {
      place: 31,
      part: 'msg-text',
      whollyInView: true,
    });
    checkRows(await drawnRows(control));

    await control.page.keyboard.press('Space');
    await control.session.waitFor(
      () => control.kept.list()[30][2] === true,
      'row 31 kept switched on',
    );
    const row31 = control.page.locator('#msg-list li.msg[aria-posinset="31"] .msg-text');
    // The row shows the change once it is kept, a moment after the store has it.
    await control.session.waitFor(
      async () => (await row31.getAttribute('aria-checked')) === 'true',
      'row 31 shown switched on',
    );
    for (let stop = 0; stop < 3 * 12; stop += 1) await control.page.keyboard.press('Shift+Tab');
    assert.deepEqual(await focusedRow(control), {
      place: 19,
      part: 'msg-text',
      whollyInView: true,
    });
  });

  test('a row far down is edited and deleted like any other', async () => {
    const control = await pages.open({ stored: LONG_LIST });
    await control.waitForConfigs(1);
    await scrollListTo(control, 53 * 8000);
    const { inView } = checkRows(await drawnRows(control));
    const place = inView[2];

    await control.clickAction(text(place - 1), 'edit');
    await control.page.keyboard.type('Je rayonne loin dans la liste');
    await control.page.keyboard.press('Enter');
    await control.session.waitFor(
      () => control.kept.list()[place - 1][1] === 'Je rayonne loin dans la liste',
      'the edit kept',
    );
    const stored = await control.storedEntries();
    assert.equal(stored.length, COUNT);
    assert.equal(stored[place - 1].text, 'Je rayonne loin dans la liste');
    await control.session.waitFor(
      () => control.lastConfig().messages.includes('Je rayonne loin dans la liste'),
      'the edit published',
    );

    const below = text(place);
    await control.clickAction(below, 'del');
    await control.page.click('#confirm-ok');
    await control.session.waitFor(
      () => control.kept.list().length === COUNT - 1,
      'the deletion kept',
    );
    // The deleted row's fade is over once the rows after it have moved up.
    await control.page.waitForFunction(
      (count) =>
        document.querySelector('#msg-list li.msg')?.getAttribute('aria-setsize') ===
          String(count) &&
        document.querySelectorAll('#msg-list li.msg[style*="opacity"]').length === 0,
      COUNT - 1,
    );
    const after = await control.storedEntries();
    assert.equal(after[place].text, text(place + 1), 'the entry after the deleted one moved up');
    assert.equal(
      after.some((entry) => entry.text === below),
      false,
    );
    assert.deepEqual(await focusedRow(control), {
      place: place + 1,
      part: 'msg-text',
      whollyInView: true,
    });
    const rows = await drawnRows(control);
    const edited = (index) => (index === place - 1 ? 'Je rayonne loin dans la liste' : null);
    checkRows(rows, { name: (index) => edited(index) ?? text(index < place ? index : index + 1) });
    assert.equal(
      await control.page.evaluate(() =>
        document.querySelector('#msg-list li.msg').getAttribute('aria-setsize'),
      ),
      String(COUNT - 1),
    );
    assert.deepEqual((await control.counters())[1], `9${NARROW_NBSP}999`);
  });

  test('« Ajouter » at the end of the long list scrolls to the new entry in edit', async () => {
    const control = await pages.open({ stored: LONG_LIST });
    await control.page.click('#add-msg');
    // The entry shows once it is kept.
    await control.page.waitForFunction(() =>
      document.activeElement?.classList.contains('msg-edit'),
    );
    const rows = await drawnRows(control);
    assert.deepEqual(rows.at(-1), [COUNT + 1, 'Nouvelle affirmation', true]);
    assert.deepEqual(await focusedRow(control), {
      place: COUNT + 1,
      part: 'msg-edit',
      whollyInView: true,
    });
  });
});

describe('the counters', () => {
  test('show nothing until the list has loaded, then its counts', async () => {
    let session;
    let release;
    const held = new Promise((done) => {
      release = done;
    });
    const opening = pages.open({
      beforeOpen: async (opened) => {
        session = opened;
        // The page's script is held: the document stands as it is before the list loads.
        await opened.context.route(/\/assets\/main-[^/]*\.js$/, async (route) => {
          await held;
          await route.continue();
        });
      },
    });
    const main = await new Promise((done) => {
      const look = () => {
        const found = session?.windows.find((window) => window.label === 'main');
        if (found) done(found);
        else setTimeout(look, 10);
      };
      look();
    });
    await main.page.waitForSelector('#counts', { state: 'attached' });
    const before = await main.page.evaluate(() => ({
      visibility: getComputedStyle(document.getElementById('counts')).visibility,
      text: document.getElementById('counts').innerText.trim(),
      busy: document.getElementById('msg-list').getAttribute('aria-busy'),
    }));
    assert.deepEqual(before, { visibility: 'hidden', text: '', busy: 'true' });
    release();
    const control = await opening;
    assert.deepEqual(await control.counters(), [String(DEFAULT_ACTIVE_TEXTS.length), '7']);
    assert.equal(
      await control.page.evaluate(
        () => getComputedStyle(document.getElementById('counts')).visibility,
      ),
      'visible',
    );
    await quiet(control);
  });
});
