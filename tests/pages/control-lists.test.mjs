// Several lists and picture entries on the control page, against the kept data's stand-in
// (support/kept-data.mjs) and the images service answered here: what the picker and the rows
// show is what is kept, each list keeps its own messages and its own switch, the overlay gets
// the active entries of the active lists only, and a picture's file is forgotten once no entry
// uses it, never while a picture just picked may still become one.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { controlPagesForThisFile, KeptDataStandIn, quiet } from './control-page.mjs';

const pages = controlPagesForThisFile();
const NBSP = '\u00a0';
const PICTURE = `${'a'.repeat(64)}.png`;
const OTHER_PICTURE = `${'b'.repeat(64)}.webp`;
const picture = (name, width = 40, height = 30) => ({ image: name, width, height });

const LISTS = [
  {
    id: 'mine',
    name: 'Mes affirmations',
    active: true,
    entries: [
      ['a', 'Je suis calme', true],
      ['b', 'Je respire', false],
    ],
  },
  {
    id: 'sport',
    name: 'Sport',
    active: true,
    entries: [
      ['c', 'Je cours', true],
      ['p', picture(PICTURE), true],
    ],
  },
  { id: 'work', name: 'Travail', active: false, entries: [['d', 'Je crée', true]] },
];

async function openLists({ lists = LISTS, beforeOpen } = {}) {
  const kept = new KeptDataStandIn({ lists });
  const control = await pages.open({ kept, beforeOpen });
  await control.waitForConfigs(1);
  return control;
}

/** The picker as shown: each option's text, the one selected, the shown list's switch. */
function picker(control) {
  return control.page.evaluate(() => {
    const select = document.getElementById('list-select');
    return {
      options: [...select.options].map((option) => option.textContent),
      shown: select.selectedOptions[0]?.textContent,
      active: document.getElementById('list-active').getAttribute('aria-checked'),
      canDelete: !document.getElementById('list-delete').disabled,
    };
  });
}

/** Each row as [text or picture name, active]. */
function rows(control) {
  return control.page.$$eval('#msg-list > li.msg', (items) =>
    items.map((item) => [
      item.querySelector('img')?.getAttribute('src') ??
        item.querySelector('.msg-text')?.textContent ??
        item.querySelector('.msg-edit').value,
      item.classList.contains('active'),
    ]),
  );
}

async function showList(control, name) {
  await control.page.selectOption('#list-select', { label: name });
  await quiet(control);
}

const keptNames = (control) => control.kept.lists().map(({ name, active }) => [name, active]);
// The messages the overlay was last sent: each text as its text, each picture whole.
const published = (control) =>
  control
    .records()
    .findLast((record) => 'messages' in record)
    .messages.map((message) => message.text ?? message);

describe('several lists', () => {
  test('each list shows its own messages and counters; the overlay gets the active lists only', async () => {
    const control = await openLists();
    assert.deepEqual(await picker(control), {
      options: ['Mes affirmations', 'Sport', 'Travail (désactivée)'],
      shown: 'Mes affirmations',
      active: 'true',
      canDelete: true,
    });
    assert.deepEqual(await rows(control), [
      ['Je suis calme', true],
      ['Je respire', false],
    ]);
    assert.deepEqual(await control.counters(), ['1', '2']);
    assert.deepEqual(published(control), [
      'Je suis calme',
      'Je cours',
      { id: 'p', image: PICTURE, width: 40, height: 30 },
    ]);

    const records = control.records().length;
    await showList(control, 'Sport');
    assert.deepEqual(await rows(control), [
      ['Je cours', true],
      [`velumetra://app/images/${PICTURE}`, true],
    ]);
    assert.deepEqual(await control.counters(), ['2', '2']);
    assert.equal(control.records().length, records, 'showing a list publishes nothing');

    // The list's switch: its messages leave the overlay, and come back.
    await showList(control, 'Travail (désactivée)');
    assert.equal((await picker(control)).active, 'false');
    await control.page.click('#list-active');
    await quiet(control);
    assert.deepEqual(keptNames(control), [
      ['Mes affirmations', true],
      ['Sport', true],
      ['Travail', true],
    ]);
    assert.deepEqual(published(control).slice(-1), ['Je crée']);
    assert.deepEqual((await picker(control)).options, ['Mes affirmations', 'Sport', 'Travail']);

    // A change is made to the list shown, and to no other.
    await control.page.click('#add-msg');
    await control.page.keyboard.type('Je finis');
    await control.page.keyboard.press('Enter');
    await quiet(control);
    assert.deepEqual(
      control.kept.lists().map((list) => list.entries.map(([, content]) => content)),
      [
        ['Je suis calme', 'Je respire'],
        ['Je cours', picture(PICTURE)],
        ['Je crée', 'Je finis'],
      ],
    );
  });

  test('« Nouvelle liste », rename and delete are kept, from the keyboard too', async () => {
    const control = await openLists();
    const { page } = control;
    await page.click('#list-new');
    await page.waitForFunction(() => document.activeElement?.id === 'list-name');
    assert.equal(await page.inputValue('#list-name'), 'Nouvelle liste');
    await page.keyboard.type('« Été » au calme');
    await page.keyboard.press('Enter');
    await quiet(control);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'list-select');
    assert.deepEqual((await picker(control)).shown, '« Été » au calme');
    assert.deepEqual(
      await page.textContent('#msg-list'),
      'Aucun message — cliquez «\u00a0Ajouter\u00a0» pour commencer.',
    );
    assert.deepEqual(await control.counters(), ['0', '0']);
    assert.deepEqual(keptNames(control).at(-1), ['« Été » au calme', true]);

    // Escape leaves the name as it was; a blank name is refused and said.
    await page.focus('#list-rename');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Autre chose');
    await page.keyboard.press('Escape');
    await page.click('#list-rename');
    await page.fill('#list-name', '  \u200b ');
    await page.keyboard.press('Enter');
    await quiet(control);
    assert.equal(keptNames(control).at(-1)[0], '« Été » au calme');
    assert.deepEqual(await control.listNote(), {
      text: 'Une liste doit avoir un nom.',
      refused: true,
    });

    // A second « Nouvelle liste » takes the next free name.
    await page.click('#list-new');
    await page.keyboard.press('Enter');
    await quiet(control);
    assert.equal(keptNames(control).at(-1)[0], 'Nouvelle liste');
    await page.click('#list-new');
    await page.keyboard.press('Enter');
    await quiet(control);
    assert.equal(keptNames(control).at(-1)[0], 'Nouvelle liste 2');

    // Deleting asks first, naming the list and its messages; « Annuler » keeps it.
    await showList(control, 'Sport');
    await page.click('#list-delete');
    assert.equal(await page.textContent('#confirm-sub'), `«${NBSP}Sport${NBSP}» et ses 2 messages`);
    await page.click('#confirm-cancel');
    await quiet(control);
    assert.ok(keptNames(control).some(([name]) => name === 'Sport'));
    await page.click('#list-delete');
    await page.click('#confirm-ok');
    await quiet(control);
    assert.deepEqual(
      keptNames(control).map(([name]) => name),
      ['Mes affirmations', 'Travail', '« Été » au calme', 'Nouvelle liste', 'Nouvelle liste 2'],
    );
    // The list before it is shown; its messages and its picture no longer flash.
    assert.equal((await picker(control)).shown, 'Mes affirmations');
    assert.deepEqual(published(control), ['Je suis calme']);
  });

  test('a new start shows the list the last one showed, or the first when that list is gone', async () => {
    const first = await openLists();
    await showList(first, 'Sport');
    await first.session.waitFor(
      () => first.kept.settings()?.shownList === 'sport',
      'the list shown kept',
    );
    const startAgain = async (lists) => {
      const kept = new KeptDataStandIn({ lists, settings: first.kept.settings() });
      const control = await pages.open({ kept });
      await control.waitForConfigs(1);
      return control;
    };

    const again = await startAgain(first.kept.lists());
    assert.equal((await picker(again)).shown, 'Sport');
    assert.deepEqual(await rows(again), [
      ['Je cours', true],
      [`velumetra://app/images/${PICTURE}`, true],
    ]);
    assert.deepEqual(await again.counters(), ['2', '2']);

    // That list is gone by the next start: the first one is shown, and kept as the one shown.
    const gone = await startAgain(first.kept.lists().filter((list) => list.id !== 'sport'));
    assert.equal((await picker(gone)).shown, 'Mes affirmations');
    assert.deepEqual(await rows(gone), [
      ['Je suis calme', true],
      ['Je respire', false],
    ]);
    await gone.session.waitFor(
      () => gone.kept.settings()?.shownList === 'mine',
      'the first list kept as shown',
    );
  });

  test('the one limit holds for all lists together', async () => {
    const kept = new KeptDataStandIn({
      lists: LISTS,
      limits: { messages: 5, bytes: 1000, lists: 4 },
    });
    const control = await pages.open({
      kept,
      beforeOpen: (session) =>
        session.answer('images.add', () => ({
          outcome: 'added',
          id: OTHER_PICTURE,
          kind: 'webp',
          width: 5,
          height: 5,
        })),
    });
    await control.waitForConfigs(1);
    // Five messages in three lists, the picture among them: none more, in any list.
    await showList(control, 'Travail (désactivée)');
    for (const button of ['#add-msg', '#add-image']) {
      await control.page.click(button);
      await quiet(control);
      assert.match(
        (await control.listNote()).text,
        /non ajoutée?\u00a0: la liste est pleine \(5 messages/,
      );
    }
    assert.deepEqual(kept.lists(), LISTS);
    // A fourth list is the last one allowed.
    await control.page.click('#list-new');
    await control.page.keyboard.press('Enter');
    await control.page.click('#list-new');
    await quiet(control);
    assert.equal(
      (await control.listNote()).text,
      `Liste non créée${NBSP}: il y a déjà 4 listes, le plus possible.`,
    );
    assert.equal(kept.lists().length, 4);
  });

  test('the last list cannot be deleted', async () => {
    const control = await openLists({ lists: [LISTS[0]] });
    assert.equal((await picker(control)).canDelete, false);
    assert.equal(
      await control.page.getAttribute('#list-delete', 'title'),
      'La dernière liste ne peut pas être supprimée',
    );
  });

  test('import and export work on the list shown; export writes its texts only', async () => {
    const control = await openLists();
    control.session.answer('message_file.import', () => ({
      outcome: 'read',
      lines: ['Je cours', 'Je saute', 'Je suis calme'],
    }));
    control.session.answer('message_file.export', () => ({ outcome: 'written', altered: 0 }));
    await showList(control, 'Sport');
    await control.page.click('#import-list');
    await quiet(control);
    // « Je suis calme » is in another list only: it is new here.
    assert.equal(
      await control.page.textContent('#transfer-status'),
      `Import${NBSP}: 2 messages ajoutés, 1 doublon ignoré.`,
    );
    assert.deepEqual(
      control.kept.lists()[1].entries.map(([, content]) => content),
      ['Je cours', picture(PICTURE), 'Je saute', 'Je suis calme'],
    );
    await control.page.click('#export-list');
    await quiet(control);
    assert.deepEqual(control.session.callsOf('message_file.export').at(-1).args, {
      texts: ['Je cours', 'Je saute', 'Je suis calme'],
    });
  });
});

describe('picture entries', () => {
  test('« Ajouter une image… » adds a row to the list shown, switched and deleted like a text', async () => {
    let answer = { outcome: 'added', id: OTHER_PICTURE, kind: 'webp', width: 800, height: 600 };
    const control = await openLists({
      beforeOpen: (session) => {
        session.answer('images.add', () => answer);
        session.answer('images.forget', () => ({ removed: [] }));
      },
    });
    const { page } = control;
    await page.click('#add-image');
    await quiet(control);
    const row = page.locator('#msg-list > li.msg-image');
    assert.equal(
      await row.locator('img').getAttribute('src'),
      `velumetra://app/images/${OTHER_PICTURE}`,
    );
    const content = row.locator('[role="switch"]');
    assert.equal(await content.getAttribute('aria-label'), `Image 800${NBSP}×${NBSP}600`);
    assert.equal(await content.getAttribute('aria-checked'), 'true');
    assert.equal(await row.locator('.act.edit').count(), 0, 'a picture has no text to edit');
    assert.equal(
      await page.evaluate(() => document.activeElement.closest('li')?.className),
      'msg msg-image active',
    );
    assert.deepEqual(control.kept.lists()[0].entries.at(-1)[1], picture(OTHER_PICTURE, 800, 600));
    // In list order: the shown list's active text, its new picture, then the next list's.
    const id = control.kept.lists()[0].entries.at(-1)[0];
    assert.deepEqual(published(control).slice(0, 2), [
      'Je suis calme',
      { id, image: OTHER_PICTURE, width: 800, height: 600 },
    ]);

    // Space on it switches it off: it leaves the overlay.
    await page.keyboard.press(' ');
    await quiet(control);
    assert.equal(await content.getAttribute('aria-checked'), 'false');
    assert.ok(!published(control).some((message) => message.image === OTHER_PICTURE));

    // A refusal is told in the window, in the service's words; a cancel says nothing.
    const message = `Image refusée${NBSP}: ce fichier est endommagé ou incomplet.`;
    answer = { outcome: 'refused', reason: 'damaged', message };
    await page.click('#add-image');
    await quiet(control);
    assert.deepEqual(await control.listNote(), { text: message, refused: true });
    answer = { outcome: 'cancelled' };
    const kept = control.kept.lists();
    await page.click('#add-image');
    await quiet(control);
    assert.deepEqual(control.kept.lists(), kept);

    // Deleted after the confirmation, which names it; its file is forgotten.
    await row.hover();
    await row.locator('.act.del').click();
    assert.equal(
      await page.textContent('#confirm-sub'),
      `«${NBSP}Image 800${NBSP}×${NBSP}600${NBSP}»`,
    );
    await page.click('#confirm-ok');
    await row.waitFor({ state: 'detached' });
    await quiet(control);
    assert.deepEqual(
      control.session.callsOf('images.forget').map((call) => call.args),
      [{ keep: [PICTURE] }],
    );
  });

  test('a picture is forgotten with the last entry that uses it, and never while one is being picked', async () => {
    let answerPick;
    const control = await openLists({
      lists: [
        {
          ...LISTS[0],
          entries: [
            ['p1', picture(PICTURE), true],
            ['p2', picture(PICTURE), false],
          ],
        },
        { ...LISTS[1], entries: [['p3', picture(OTHER_PICTURE), true]] },
      ],
      beforeOpen: (session) => {
        session.answer('images.add', () => new Promise((resolve) => (answerPick = resolve)));
        session.answer('images.forget', () => ({ removed: [] }));
      },
    });
    const forgets = () => control.session.callsOf('images.forget').map((call) => call.args.keep);
    const remove = async (id) => {
      await control.page.locator(`#msg-list > li[data-id="${id}"]`).hover();
      await control.page.click(`#msg-list > li[data-id="${id}"] .act.del`);
      await control.page.click('#confirm-ok');
      await quiet(control);
    };
    // Another entry still uses it: nothing is forgotten.
    await remove('p1');
    assert.deepEqual(forgets(), []);

    // A pick is open: the forget waits for its entry, then names it too.
    const third = `${'c'.repeat(64)}.jpg`;
    await control.page.click('#add-image');
    await control.session.waitFor(() => answerPick, 'the pick');
    await remove('p2');
    assert.deepEqual(forgets(), [], 'no forget while a picture is being picked');
    answerPick({ outcome: 'added', id: third, kind: 'jpeg', width: 10, height: 10 });
    await quiet(control);
    assert.deepEqual(forgets(), [[OTHER_PICTURE, third]]);

    // Deleting a list forgets the pictures only it used.
    await showList(control, 'Sport');
    await control.page.click('#list-delete');
    await control.page.click('#confirm-ok');
    await quiet(control);
    assert.deepEqual(forgets().at(-1), [third]);
  });

  test('a picture whose entry the disk refuses is forgotten at once', async () => {
    const control = await openLists({
      beforeOpen: (session) => {
        session.answer('images.add', () => ({
          outcome: 'added',
          id: OTHER_PICTURE,
          kind: 'webp',
          width: 5,
          height: 5,
        }));
        session.answer('images.forget', () => ({ removed: [OTHER_PICTURE] }));
      },
    });
    control.kept.capacity = 0;
    await control.page.click('#add-image');
    await quiet(control);
    assert.equal(await control.page.locator('#msg-list > li.msg-image').count(), 0);
    assert.match((await control.listNote()).text, /^Modification non enregistrée/);
    assert.deepEqual(
      control.session.callsOf('images.forget').map((call) => call.args),
      [{ keep: [PICTURE] }],
    );
  });
});

describe('lists kept by earlier versions', () => {
  test("the web storage's list becomes the first list, « Mes affirmations »", async () => {
    const kept = new KeptDataStandIn();
    const control = await pages.open({
      kept,
      stored: JSON.stringify([
        { id: 'x', text: 'Ancien', active: true },
        { id: 'y', text: 'Éteint', active: false },
      ]),
    });
    await quiet(control);
    assert.deepEqual(await picker(control), {
      options: ['Mes affirmations'],
      shown: 'Mes affirmations',
      active: 'true',
      canDelete: false,
    });
    assert.deepEqual(
      kept.lists().map(({ name, active, entries }) => ({ name, active, entries })),
      [
        {
          name: 'Mes affirmations',
          active: true,
          entries: [
            ['x', 'Ancien', true],
            ['y', 'Éteint', false],
          ],
        },
      ],
    );
  });
});
