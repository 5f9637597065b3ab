// What the list shows is what is kept. The kept data here are a small disk (support/kept-data.mjs)
// that refuses what would not fit: a refused change never shows, the page says why in French,
// and the list, the counters and the overlay stay on what is kept. The list's one limit is told
// before it is reached and holds « Ajouter » as it holds an import.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { controlPagesForThisFile, KeptDataStandIn, keptList, quiet } from './control-page.mjs';

const pages = controlPagesForThisFile();
const NBSP = '\u00a0';
const FULL_DISK = `Modification non enregistrée${NBSP}: le disque est plein. La liste est restée comme avant.`;
const LIST = [
  ['Je suis calme', true],
  ['Je respire', false],
  ['Je souris', true],
];

/** What the page shows, what the overlay was last sent, and what is kept, side by side. */
async function shownAndKept(control) {
  await quiet(control);
  const kept = control.kept.texts();
  return {
    items: await control.allItems(),
    counters: await control.counters(),
    published: control.lastConfig().messages,
    kept,
    keptActive: kept.filter(([, active]) => active).map(([text]) => text),
    keptCounters: [String(kept.filter(([, active]) => active).length), String(kept.length)],
  };
}

function assertShowsWhatIsKept(state) {
  assert.deepEqual(state.items, state.kept);
  assert.deepEqual(state.published, state.keptActive);
  assert.deepEqual(state.counters, state.keptCounters);
}

function answerImports(control, lines) {
  control.session.answer('message_file.import', () => ({ outcome: 'read', lines }));
}

async function importOnce(control) {
  const calls = control.session.callsOf('message_file.import').length;
  await control.page.click('#import-list');
  await control.session.waitFor(
    () => control.session.callsOf('message_file.import').length > calls,
    'the import',
  );
  await quiet(control);
}

const transferStatus = (control) => control.page.textContent('#transfer-status');

describe('a change the disk cannot take', () => {
  // Each way the list changes, on a disk with no room left.
  const intents = [
    ['a switch', (control) => control.item('Je respire').click()],
    [
      'an edit',
      async (control) => {
        await control.clickAction('Je respire', 'edit');
        await control.page.fill('.msg-edit', 'Je respire profondément');
        await control.page.keyboard.press('Enter');
      },
    ],
    [
      'a deletion',
      async (control) => {
        await control.clickAction('Je souris', 'del');
        await control.page.click('#confirm-ok');
      },
    ],
    ['« Ajouter »', (control) => control.page.click('#add-msg')],
  ];
  for (const [what, intent] of intents) {
    test(`${what} is refused, said, and not shown`, async () => {
      const kept = new KeptDataStandIn({ list: keptList(LIST) });
      const control = await pages.open({ kept });
      await control.waitForConfigs(1);
      kept.capacity = 0;
      const configs = control.configs().length;
      await intent(control);
      await control.session.waitFor(() => kept.changes.length === 1, 'the refused change');
      const state = await shownAndKept(control);
      assertShowsWhatIsKept(state);
      assert.deepEqual(state.kept, LIST);
      assert.equal(control.configs().length, configs, 'nothing more is published');
      assert.deepEqual(await control.listNote(), { text: FULL_DISK, refused: true });
      assert.equal(await control.page.locator('.msg-edit').count(), 0);
    });
  }

  test('imports fill a small disk: the one that does not fit is refused whole, the list stays as kept', async () => {
    const kept = new KeptDataStandIn({ list: keptList(LIST) });
    const control = await pages.open({ kept });
    await control.waitForConfigs(1);
    await quiet(control);
    const file = (number) =>
      Array.from(
        { length: 10 },
        (_, line) =>
          `Fichier ${number}, ligne ${line} : je grandis, j'avance et je m'épanouis chaque jour.`,
      );
    const outcomes = [];
    const empty = kept.size();
    for (const number of [1, 2, 3]) {
      answerImports(control, file(number));
      await importOnce(control);
      // Once one file is in: room for one more and a half.
      if (number === 1) kept.capacity = kept.size() + Math.round(1.5 * (kept.size() - empty));
      outcomes.push(await transferStatus(control));
      assertShowsWhatIsKept(await shownAndKept(control));
    }
    assert.deepEqual(outcomes, [
      `Import${NBSP}: 10 messages ajoutés, 0 doublon ignoré.`,
      `Import${NBSP}: 10 messages ajoutés, 0 doublon ignoré.`,
      FULL_DISK,
    ]);
    assert.equal(control.kept.texts().length, 23);

    // The page loaded again shows the same list: it is the one kept.
    const shown = await control.allItems();
    await control.reload();
    assert.deepEqual(await control.allItems(), shown);
  });

  test('a refusal stays said until the next change is kept', async () => {
    const kept = new KeptDataStandIn({ list: keptList(LIST) });
    const control = await pages.open({ kept });
    await control.waitForConfigs(1);
    kept.capacity = 0;
    await control.item('Je suis calme').click();
    await control.session.waitFor(() => kept.changes.length === 1, 'the refused change');
    await quiet(control);
    assert.deepEqual(await control.listNote(), { text: FULL_DISK, refused: true });
    kept.capacity = null;
    await control.item('Je suis calme').click();
    await control.session.waitFor(() => kept.changes.length === 2, 'the kept change');
    await quiet(control);
    assert.deepEqual(await control.listNote(), { text: '', refused: false });
    assert.deepEqual(control.kept.texts()[0], ['Je suis calme', false]);
  });

  test('a first list the disk cannot take is said; the first change tries again and is refused with it', async () => {
    const kept = new KeptDataStandIn();
    kept.capacity = 0;
    const control = await pages.open({
      kept,
      stored: JSON.stringify([{ id: 'a', text: 'Ancien', active: true }]),
    });
    await control.session.waitForCall('kept_data.adopt_list');
    await quiet(control);
    assert.deepEqual(await control.listNote(), {
      text: `Liste non enregistrée${NBSP}: le disque est plein. Elle le sera à la prochaine modification.`,
      refused: true,
    });
    await control.item('Ancien').click();
    await control.session.waitFor(
      () => control.session.callsOf('kept_data.adopt_list').length === 2,
      'the second try',
    );
    await quiet(control);
    assert.deepEqual(await control.items(), [['Ancien', true]]);
    assert.deepEqual(await control.listNote(), { text: FULL_DISK, refused: true });

    kept.capacity = null;
    await control.item('Ancien').click();
    await control.session.waitFor(() => kept.changes.length === 1, 'the change kept');
    assert.deepEqual(kept.list(), [['a', 'Ancien', false]]);
  });
});

describe('the limit', () => {
  const limits = { messages: 20, bytes: 100_000 };
  const numbered = (count) => Array.from({ length: count }, (_, at) => [`Message ${at}`, true]);
  const LIMIT = `20 messages ou 97,7${NBSP}Kio de texte`;

  test('is told before it is reached, and « Ajouter » stops at it with the reason', async () => {
    const kept = new KeptDataStandIn({ list: keptList(numbered(18)), limits });
    const control = await pages.open({ kept });
    await control.waitForConfigs(1);
    assert.deepEqual(await control.listNote(), { text: '', refused: false });
    const notes = [];
    for (let added = 0; added < 2; added += 1) {
      await control.add();
      await control.page.keyboard.press('Enter');
      await quiet(control);
      notes.push(await control.listNote());
    }
    assert.deepEqual(notes, [
      {
        text: `La liste approche de sa limite${NBSP}: place pour 1 message de plus (${LIMIT} au plus).`,
        refused: false,
      },
      { text: `La liste est pleine${NBSP}: ${LIMIT} au plus.`, refused: false },
    ]);
    await control.page.click('#add-msg');
    await quiet(control);
    assert.deepEqual(await control.listNote(), {
      text: `Message non ajouté${NBSP}: la liste est pleine (${LIMIT} au plus). Supprimez des messages pour en ajouter.`,
      refused: true,
    });
    assert.equal(kept.texts().length, 20);
    assertShowsWhatIsKept(await shownAndKept(control));
    assert.match(
      await control.page.getAttribute('#import-list', 'title'),
      new RegExp(`\\(la liste tient jusqu'à ${LIMIT}\\)$`, 'u'),
    );
  });

  test('an import that would pass it is refused whole, and one that fits after a deletion is taken', async () => {
    const kept = new KeptDataStandIn({ list: keptList(numbered(19)), limits });
    const control = await pages.open({ kept, clock: true });
    await control.waitForConfigs(1);
    answerImports(control, ['Un', 'Deux']);
    await importOnce(control);
    assert.equal(
      await transferStatus(control),
      `Import refusé${NBSP}: avec ce fichier, la liste aurait 21 messages, pour 20 au plus (place pour 1 de plus). ` +
        'La liste est restée comme avant.',
    );
    assert.equal(kept.texts().length, 19);
    await control.clickAction('Message 0', 'del');
    await control.page.click('#confirm-ok');
    await control.session.waitFor(() => kept.changes.length === 1, 'the deletion');
    await importOnce(control);
    assert.equal(
      await transferStatus(control),
      `Import${NBSP}: 2 messages ajoutés, 0 doublon ignoré.`,
    );
    assert.equal(kept.texts().length, 20);
  });
});
