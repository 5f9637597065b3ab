// The journal on the pages: the overlay's report of each flash it hid, today's line and each
// row's count in the messages view, which follow the flashes counted while the window is open,
// the 30 days in « Réglages » and the button that empties the journal.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  controlPagesForThisFile,
  JournalStandIn,
  KeptDataStandIn,
  keptList,
} from './control-page.mjs';
import { installFrameClock } from './support/frame-clock.mjs';

const pages = controlPagesForThisFile();
const NBSP = '\u00a0';
const NNBSP = '\u202f';

const twoMessages = () =>
  new KeptDataStandIn({
    list: keptList([
      ['Un', true],
      ['Deux', true],
    ]),
  });

function journalLine(control) {
  return control.page.evaluate(() => ({
    line: document.getElementById('journal-line').textContent,
    note: document.getElementById('journal-note').textContent,
  }));
}

// Each row's count as shown, and the words it gives screen readers.
function rowCounts(control) {
  return control.page.$$eval('#msg-list > li.msg', (items) =>
    items.map((item) => {
      const badge = item.querySelector('.msg-shown');
      return [item.dataset.id, badge.textContent, badge.getAttribute('aria-label')];
    }),
  );
}

// The overlay's word, as it sends it once the journal has counted a flash.
async function flashCounted(control, report) {
  const answer = control.journal.record({
    test: false,
    framesAsked: 1,
    framesShown: 1,
    whole: true,
    ...report,
  });
  await control.session.emitTo('main', 'vel-flash-counted', answer);
}

describe("today's line", () => {
  const cases = [
    [0, 0, `Aujourd'hui${NBSP}: aucun message montré`],
    [1, 1, `Aujourd'hui${NBSP}: 1 message montré, 1 vu en entier`],
    [2, 0, `Aujourd'hui${NBSP}: 2 messages montrés, aucun vu en entier`],
    [312, 310, `Aujourd'hui${NBSP}: 312 messages montrés, 310 vus en entier`],
    [
      12345,
      12001,
      `Aujourd'hui${NBSP}: 12${NNBSP}345 messages montrés, 12${NNBSP}001 vus en entier`,
    ],
  ];
  for (const [shown, whole, expected] of cases) {
    test(`${shown} shown, ${whole} whole: « ${expected} »`, async () => {
      const journal = new JournalStandIn({ days: { '2025-03-14': [shown, whole] } });
      const control = await pages.open({ journal });
      await control.page.waitForFunction(
        () => document.getElementById('journal-line').textContent !== '',
      );
      assert.deepEqual(await journalLine(control), { line: expected, note: '' });
    });
  }
});

describe('while the window is open', () => {
  test('the line and the rows follow each flash counted, and a new day starts at zero', async () => {
    const journal = new JournalStandIn({ days: { '2025-03-14': [3, 3] }, messages: { m0: 2 } });
    const control = await pages.open({ kept: twoMessages(), journal });
    await control.page.waitForFunction(() => document.querySelector('.msg-shown')?.textContent);
    assert.deepEqual(await rowCounts(control), [
      ['m0', '2×', 'montré 2 fois'],
      ['m1', '', null],
    ]);

    await flashCounted(control, { id: 'm1' });
    await flashCounted(control, { id: 'm0', framesShown: 2, whole: false });
    assert.equal(
      (await journalLine(control)).line,
      `Aujourd'hui${NBSP}: 5 messages montrés, 4 vus en entier`,
    );
    assert.deepEqual(await rowCounts(control), [
      ['m0', '3×', 'montré 3 fois'],
      ['m1', '1×', 'montré 1 fois'],
    ]);

    // Past midnight the first flash counted brings the new day, read anew.
    const reads = control.session.callsOf('journal.read').length;
    journal.today = '2025-03-15';
    await flashCounted(control, { id: 'm1' });
    await control.session.waitFor(
      () => control.session.callsOf('journal.read').length > reads,
      'the journal read again',
    );
    await control.page.waitForFunction(
      (line) => document.getElementById('journal-line').textContent === line,
      `Aujourd'hui${NBSP}: 1 message montré, 1 vu en entier`,
    );
    assert.deepEqual((await rowCounts(control))[1], ['m1', '2×', 'montré 2 fois']);
  });

  test('at local midnight the line is read anew with no flash, and again the next midnight', async () => {
    const journal = new JournalStandIn({ days: { '2025-03-14': [7, 6] } });
    const control = await pages.open({ journal, clock: new Date(2025, 2, 14, 23, 59, 30) });
    const line = (expected) =>
      control.page.waitForFunction(
        (text) => document.getElementById('journal-line').textContent === text,
        expected,
      );
    await line(`Aujourd'hui${NBSP}: 7 messages montrés, 6 vus en entier`);
    const reads = () => control.session.callsOf('journal.read').length;
    const before = reads();

    journal.today = '2025-03-15';
    await control.session.clock.runFor(29_000);
    assert.equal(reads(), before, 'read again before midnight');
    await control.session.clock.runFor(2_000);
    await line(`Aujourd'hui${NBSP}: aucun message montré`);

    // The timer is armed again for the next day's change, a whole day later.
    await flashCounted(control, { id: null });
    await line(`Aujourd'hui${NBSP}: 1 message montré, 1 vu en entier`);
    const afterFirst = reads();
    journal.today = '2025-03-16';
    await control.session.clock.runFor(24 * 3600_000 - 5_000);
    assert.equal(reads(), afterFirst, 'read again within the day');
    await control.session.clock.runFor(10_000);
    await line(`Aujourd'hui${NBSP}: aucun message montré`);
  });

  test('a flash the journal could not write is said, until the next one is written', async () => {
    const journal = new JournalStandIn();
    const control = await pages.open({ journal });
    journal.refuseWith = 'full';
    await flashCounted(control, { id: 'm0' });
    assert.deepEqual(await journalLine(control), {
      line: `Aujourd'hui${NBSP}: 1 message montré, 1 vu en entier`,
      note: `Le journal n'a pas pu être enregistré${NBSP}: le disque est plein. Il le sera avec le prochain message montré.`,
    });
    journal.refuseWith = null;
    await flashCounted(control, { id: 'm0' });
    assert.equal((await journalLine(control)).note, '');
  });
});

test('a journal that could not be read at start is said in the window, and starts at zero', async () => {
  const control = await pages.open({ journal: new JournalStandIn({ setAside: true }) });
  await control.page.waitForFunction(() => document.getElementById('journal-note').textContent);
  assert.deepEqual(await journalLine(control), {
    line: `Aujourd'hui${NBSP}: aucun message montré`,
    note: `Le journal des messages montrés n'a pas pu être relu${NBSP}: il a été mis de côté et recommence à zéro.`,
  });
});

// The chart's bars: each day's slot, and the heights of its two parts, in the SVG's units.
function chartBars(control) {
  return control.page.$$eval('#journal-chart .journal-day', (days) =>
    days.map((day) => ({
      title: day.querySelector('title').textContent,
      shown: Number(day.querySelector('.journal-shown').getAttribute('height')),
      whole: Number(day.querySelector('.journal-whole').getAttribute('height')),
    })),
  );
}

describe('the last 30 days in « Réglages »', () => {
  test('one bar a day, scaled to the busiest, named for screen readers by its summary', async () => {
    const journal = new JournalStandIn({
      days: { '2025-02-13': [20, 20], '2025-03-01': [40, 30], '2025-03-14': [80, 79] },
    });
    const control = await pages.open({ journal });
    await control.page.click('#to-settings');
    const bars = await chartBars(control);
    assert.equal(bars.length, 30);
    assert.deepEqual(bars[0], {
      title: `13 février${NBSP}: 20 montrés, 20 vus en entier`,
      shown: 20,
      whole: 20,
    });
    assert.deepEqual(bars[16], {
      title: `1 mars${NBSP}: 40 montrés, 30 vus en entier`,
      shown: 40,
      whole: 30,
    });
    assert.deepEqual(bars[29], {
      title: `14 mars${NBSP}: 80 montrés, 79 vus en entier`,
      shown: 80,
      whole: 79,
    });
    assert.deepEqual(
      bars.filter((bar) => bar.shown === 0).length,
      27,
      'the days without flashes are at zero',
    );
    const summary = `Sur 30 jours${NBSP}: 140 messages montrés, 129 vus en entier. Le plus${NBSP}: 80 le 14 mars.`;
    const chart = control.page.locator('#journal-chart svg');
    assert.equal(await chart.getAttribute('role'), 'img');
    assert.equal(
      await control.page.evaluate(
        () =>
          document.getElementById(
            document.querySelector('#journal-chart svg').getAttribute('aria-labelledby'),
          ).textContent,
      ),
      summary,
    );
    assert.equal(await control.page.textContent('#journal-from'), '13 févr.');
    // A flash counted while « Réglages » is open grows today's bar.
    await flashCounted(control, { id: 'm0' });
    const grown = await chartBars(control);
    assert.deepEqual(grown[29], {
      title: `14 mars${NBSP}: 81 montrés, 80 vus en entier`,
      shown: 80,
      whole: (80 * 80) / 81,
    });
    assert.equal(grown[16].shown, (40 * 80) / 81, 'the other days scaled to the new busiest');
  });

  test('a month without flashes says so', async () => {
    const control = await pages.open();
    await control.page.click('#to-settings');
    assert.equal(
      await control.page.textContent('#journal-summary'),
      'Aucun message montré ces 30 derniers jours.',
    );
    assert.ok((await chartBars(control)).every((bar) => bar.shown === 0 && bar.whole === 0));
  });
});

describe('emptying', () => {
  test('asks first, then every count goes back to zero', async () => {
    const journal = new JournalStandIn({ days: { '2025-03-14': [3, 2] }, messages: { m0: 3 } });
    const control = await pages.open({ kept: twoMessages(), journal });
    await control.page.click('#to-settings');
    await control.page.click('#journal-empty');
    const question = () =>
      control.page.evaluate(() => ({
        open: document.getElementById('confirm-modal').open,
        title: document.getElementById('confirm-title').textContent,
        text: document.getElementById('confirm-sub').textContent,
        confirm: document.getElementById('confirm-ok').textContent,
      }));
    assert.deepEqual(await question(), {
      open: true,
      title: `Vider le journal${NBSP}?`,
      text: 'Les messages montrés et vus en entier de chaque jour, et le nombre de fois que chaque message a été montré, repartent de zéro.',
      confirm: 'Vider',
    });
    await control.page.click('#confirm-cancel');
    assert.equal(control.session.callsOf('journal.empty').length, 0);
    assert.equal(await control.page.evaluate(() => document.activeElement.id), 'journal-empty');

    await control.page.click('#journal-empty');
    await control.page.click('#confirm-ok');
    await control.page.waitForFunction(
      () => document.getElementById('journal-status').textContent === 'Journal vidé.',
    );
    assert.equal(
      await control.page.textContent('#journal-summary'),
      'Aucun message montré ces 30 derniers jours.',
    );
    await control.page.click('#to-messages');
    assert.equal((await journalLine(control)).line, `Aujourd'hui${NBSP}: aucun message montré`);
    assert.deepEqual(await rowCounts(control), [
      ['m0', '', null],
      ['m1', '', null],
    ]);

    // The delete question is the delete question again.
    await control.clickAction('Un', 'del');
    assert.deepEqual(await question(), {
      open: true,
      title: `Supprimer${NBSP}?`,
      text: `«${NBSP}Un${NBSP}»`,
      confirm: 'Supprimer',
    });
  });

  test('an emptying that cannot be written says why and keeps the counts', async () => {
    const journal = new JournalStandIn({ days: { '2025-03-14': [3, 2] } });
    const control = await pages.open({ journal });
    journal.refuseWith = 'read-only';
    await control.page.click('#to-settings');
    await control.page.click('#journal-empty');
    await control.page.click('#confirm-ok');
    await control.page.waitForFunction(
      () => document.getElementById('journal-status').textContent !== '',
    );
    assert.equal(
      await control.page.textContent('#journal-status'),
      `Le journal n'a pas pu être vidé${NBSP}: le dossier des données est en lecture seule.`,
    );
    assert.equal(
      await control.page.evaluate(() => document.getElementById('journal-status').className),
      'journal-status is-refused',
    );
    assert.equal(
      (await journalLine(control)).line,
      `Aujourd'hui${NBSP}: 3 messages montrés, 2 vus en entier`,
    );
  });
});

describe("the overlay's report", () => {
  test('each flash it hid goes to the journal; what was counted goes on to the control page', async () => {
    const journal = new JournalStandIn();
    const control = await pages.open({
      journal,
      clock: true,
      beforeOpen: (session) =>
        session.context.addInitScript(installFrameClock, { interval: 1000 / 60, phase: 0.25 }),
    });
    const { session } = control;
    await session.emitTo('overlay', 'vel-config', {
      minInterval: 1,
      maxInterval: 1,
      durationMs: 12,
    });
    // « Tester »: reported as a test flash, which the journal does not count.
    await session.emitTo('overlay', 'vel-flash-now');
    await session.clock.runFor(1000);
    await session.waitForCall('journal.record');
    await session.emitTo('overlay', 'vel-start');
    await session.clock.runFor(3500);
    await session.waitFor(
      () => session.callsOf('journal.record').length >= 4,
      'a test flash and three scheduled ones reported',
    );
    const reports = session.callsOf('journal.record').map((call) => call.args);
    const published = new Set(
      control
        .records()
        .flatMap((record) => record.messages ?? [])
        .map(({ id }) => id),
    );
    assert.ok(
      reports.every(({ id }) => published.has(id)),
      'each report names the entry it showed',
    );
    assert.deepEqual(
      reports.map(({ test: isTest }) => isTest),
      [true, false, false, false],
    );
    // 12 ms is one frame at 60 Hz; the first flash, drawn before any interval was measured,
    // knows no frames.
    for (const report of reports.slice(1)) {
      assert.deepEqual(
        { framesAsked: report.framesAsked, framesShown: report.framesShown, whole: report.whole },
        { framesAsked: 1, framesShown: 1, whole: true },
      );
    }
    await session.waitFor(
      () => control.main.received('vel-flash-counted').length >= 3,
      'the three counted flashes passed on',
    );
    assert.deepEqual(
      control.main.received('vel-flash-counted').map((word) => word.today.shown),
      [1, 2, 3],
    );
  });
});
