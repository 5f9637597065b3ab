// « Importer… » and « Exporter… » of the messages view, with the native side's answers scripted:
// which lines become messages, what the view says, and that a refused or cancelled file changes
// nothing.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  controlPagesForThisFile,
  DEFAULT_TEXTS,
  EMPTY_LIST_TEXT,
  KeptDataStandIn,
  keptList,
  quiet,
  storedList,
} from './control-page.mjs';

const pages = controlPagesForThisFile();
const NBSP = '\u00a0';
const KEPT = "La liste n'a pas changé.";

/** The status line under the list: its text and whether it reads as a refusal. */
function status(control) {
  return control.page.evaluate(() => {
    const line = document.getElementById('transfer-status');
    return { text: line.textContent, refused: line.classList.contains('is-refused') };
  });
}

/** Answers the next import with `answer` (a value, or a function that may throw). */
function importAnswers(control, answer) {
  control.session.answer(
    'message_file.import',
    typeof answer === 'function' ? answer : () => answer,
  );
}

/** Everything an import must leave alone when it adds nothing. */
async function untouched(control) {
  await quiet(control);
  return {
    items: await control.items(),
    counters: await control.counters(),
    stored: await control.stored(),
    changes: control.kept.changes.length,
    configs: control.configs().length,
  };
}

async function clickImport(control) {
  const calls = control.session.callsOf('message_file.import').length;
  await control.page.click('#import-list');
  await control.session.waitFor(
    () => control.session.callsOf('message_file.import').length > calls,
    'the import call',
  );
  await quiet(control);
}

describe('export', () => {
  test('hands over every text in list order, active or not, and says how many', async () => {
    const control = await pages.open({
      stored: storedList([
        ['Un', false],
        ['  Deux', true],
        ['Trois', true],
      ]),
    });
    control.session.answer('message_file.export', () => ({ outcome: 'written' }));
    const before = await untouched(control);
    await control.page.click('#export-list');
    await control.session.waitForCall('message_file.export');
    await quiet(control);
    assert.deepEqual(
      control.session.callsOf('message_file.export').map((call) => call.args),
      [{ texts: ['Un', '  Deux', 'Trois'] }],
    );
    assert.deepEqual(await status(control), { text: '3 messages exportés.', refused: false });
    assert.deepEqual(await untouched(control), before);
  });

  test('says what it could not write as it is: control characters go as spaces', async () => {
    const control = await pages.open({
      stored: storedList([
        ['Un\u0007', true],
        ['Deux \ud83d', true],
      ]),
    });
    control.session.answer('message_file.export', () => ({ outcome: 'written', altered: 1 }));
    await control.page.click('#export-list');
    await control.session.waitForCall('message_file.export');
    await quiet(control);
    // Half of a UTF-16 pair is sent as U+FFFD, the character the list already shows.
    assert.deepEqual(control.session.callsOf('message_file.export')[0].args, {
      texts: ['Un\u0007', 'Deux \ufffd'],
    });
    assert.deepEqual(await status(control), {
      text: "2 messages exportés. L'un d'eux contenait des caractères de contrôle, écrits comme des espaces.",
      refused: false,
    });
  });

  test('a dismissed dialog says nothing, a failed write says so', async () => {
    const control = await pages.open();
    control.session.answer('message_file.export', () => ({ outcome: 'cancelled' }));
    await control.page.click('#export-list');
    await control.session.waitForCall('message_file.export');
    await quiet(control);
    assert.deepEqual(await status(control), { text: '', refused: false });

    control.session.answer('message_file.export', () => {
      throw new Error('cannot write /nowhere/messages.txt: Permission denied');
    });
    await control.page.click('#export-list');
    await control.session.waitFor(
      () => control.session.callsOf('message_file.export').length === 2,
      'the second export',
    );
    await quiet(control);
    assert.deepEqual(await status(control), {
      text: `Impossible d'enregistrer ce fichier${NBSP}: rien n'a été exporté.`,
      refused: true,
    });
  });
});

describe('import', () => {
  test('the default list exported and imported into an empty list comes back whole, all active', async () => {
    const source = await pages.open();
    source.session.answer('message_file.export', () => ({ outcome: 'written' }));
    await source.page.click('#export-list');
    const exported = (await source.session.waitForCall('message_file.export')).args.texts;
    assert.deepEqual(exported, DEFAULT_TEXTS);

    const control = await pages.open({ stored: storedList([]) });
    importAnswers(control, { outcome: 'read', lines: exported });
    await clickImport(control);
    assert.deepEqual(
      await control.items(),
      DEFAULT_TEXTS.map((text) => [text, true]),
    );
    assert.deepEqual(await control.counters(), ['7', '7']);
    assert.deepEqual(
      await control.listContent().then((items) => items.map(([kind]) => kind)),
      Array(7).fill('msg active'),
    );
    assert.deepEqual(
      (await control.storedEntries()).map(({ text, active }) => [text, active]),
      DEFAULT_TEXTS.map((text) => [text, true]),
    );
    assert.deepEqual(control.lastConfig().messages, DEFAULT_TEXTS);
    assert.deepEqual(await status(control), {
      text: `Import${NBSP}: 7 messages ajoutés, 0 doublon ignoré.`,
      refused: false,
    });
  });

  const merges = [
    {
      what: 'lines are trimmed and blank ones left out, uncounted',
      lines: ['  Je rayonne  ', '', '   ', '\tJe respire\u00a0', 'Je souris'],
      added: ['Je rayonne', 'Je respire', 'Je souris'],
      report: `Import${NBSP}: 3 messages ajoutés, 0 doublon ignoré.`,
    },
    {
      what: 'a line of invisible characters is blank; one with a letter among them is not',
      lines: ['\u200b', '\u2060\u200b ', '\ufeff', '\u00ad\u2800', 'a\u200b'],
      added: ['a\u200b'],
      report: `Import${NBSP}: 1 message ajouté, 0 doublon ignoré.`,
    },
    {
      what: 'a text already in the list is skipped, switched off or not',
      lines: [DEFAULT_TEXTS[0], DEFAULT_TEXTS[6], 'Je rayonne'],
      added: ['Je rayonne'],
      report: `Import${NBSP}: 1 message ajouté, 2 doublons ignorés.`,
    },
    {
      what: 'a text repeated within the file is added once',
      lines: ['Je rayonne', 'Je respire', '  Je rayonne', 'Je rayonne  '],
      added: ['Je rayonne', 'Je respire'],
      report: `Import${NBSP}: 2 messages ajoutés, 2 doublons ignorés.`,
    },
    {
      what: 'the same letters typed with a combining accent are the same text',
      lines: ['Je suis en excellente sante\u0301', 'Cafe\u0301', 'Café'],
      added: ['Cafe\u0301'],
      report: `Import${NBSP}: 1 message ajouté, 2 doublons ignorés.`,
    },
    {
      what: 'case and inner spaces make another text',
      lines: ['je suis en excellente santé', 'Je suis  en excellente santé'],
      added: ['je suis en excellente santé', 'Je suis  en excellente santé'],
      report: `Import${NBSP}: 2 messages ajoutés, 0 doublon ignoré.`,
    },
    {
      what: 'a text that looks like markup stays text',
      lines: ['<b>Je rayonne</b>'],
      added: ['<b>Je rayonne</b>'],
      report: `Import${NBSP}: 1 message ajouté, 0 doublon ignoré.`,
    },
  ];
  for (const { what, lines, added, report } of merges) {
    test(`merge: ${what}`, async () => {
      const control = await pages.open();
      await control.waitForConfigs(1);
      importAnswers(control, { outcome: 'read', lines });
      await clickImport(control);
      const expected = [
        ...DEFAULT_TEXTS.map((text, index) => [text, index < 5]),
        ...added.map((t) => [t, true]),
      ];
      assert.deepEqual(await control.items(), expected);
      assert.deepEqual(await control.counters(), [
        String(5 + added.length),
        String(7 + added.length),
      ]);
      assert.deepEqual(
        (await control.storedEntries()).map(({ text, active }) => [text, active]),
        expected,
      );
      await control.waitForConfigs(2);
      assert.deepEqual(control.lastConfig().messages, [...DEFAULT_TEXTS.slice(0, 5), ...added]);
      assert.equal(control.configs().length, 2, 'one change step for the whole import');
      assert.deepEqual(await status(control), { text: report, refused: false });
      const ids = await control.ids();
      assert.equal(new Set(ids).size, ids.length, 'every new entry has an id of its own');
    });
  }

  const changesNothing = [
    [
      'an empty file',
      { outcome: 'read', lines: [] },
      `Ce fichier ne contient aucun message${NBSP}: la liste n'a pas changé.`,
      false,
    ],
    [
      'only blank lines',
      { outcome: 'read', lines: ['', '  ', '\t', '\u00a0'] },
      `Ce fichier ne contient aucun message${NBSP}: la liste n'a pas changé.`,
      false,
    ],
    [
      'only invisible characters',
      { outcome: 'read', lines: ['\u200b', '\u2060', '\u200b\u2060\ufeff'] },
      `Ce fichier ne contient aucun message${NBSP}: la liste n'a pas changé.`,
      false,
    ],
    [
      'only texts already there',
      { outcome: 'read', lines: DEFAULT_TEXTS },
      `Import${NBSP}: 0 message ajouté, 7 doublons ignorés.`,
      false,
    ],
    [
      'a binary file',
      { outcome: 'refused', reason: 'not-text' },
      `Fichier refusé${NBSP}: ce n'est pas un fichier texte. ${KEPT}`,
      true,
    ],
    [
      'a Latin-1 file',
      { outcome: 'refused', reason: 'not-utf8' },
      `Fichier refusé${NBSP}: ce texte n'est pas encodé en UTF-8 (ni en UTF-16 marqué comme tel). ${KEPT}`,
      true,
    ],
    [
      'a broken UTF-16 file',
      { outcome: 'refused', reason: 'bad-utf16' },
      `Fichier refusé${NBSP}: ce texte UTF-16 contient des caractères illisibles. ${KEPT}`,
      true,
    ],
    [
      'a file larger than the fullest list',
      { outcome: 'refused', reason: 'too-large' },
      `Fichier refusé${NBSP}: il est plus grand que la plus longue liste possible (100\u202f000 messages ou 16${NBSP}Mio de texte). ${KEPT}`,
      true,
    ],
    [
      'a file of more lines than the list holds',
      { outcome: 'refused', reason: 'too-many-lines' },
      `Fichier refusé${NBSP}: il a plus de lignes que la liste ne peut tenir de messages (100\u202f000). ${KEPT}`,
      true,
    ],
    [
      'a refusal this page does not know',
      { outcome: 'refused', reason: 'haunted' },
      `Fichier refusé. ${KEPT}`,
      true,
    ],
    [
      'a file that cannot be read',
      () => {
        throw new Error('cannot open /x: Permission denied');
      },
      `Impossible de lire ce fichier. ${KEPT}`,
      true,
    ],
    ['a dismissed dialog', { outcome: 'cancelled' }, '', false],
  ];
  for (const [what, answer, text, refused] of changesNothing) {
    test(`${what} changes nothing and says ${text ? 'so' : 'nothing'}`, async () => {
      const control = await pages.open();
      await control.waitForConfigs(1);
      const before = await untouched(control);
      importAnswers(control, answer);
      await clickImport(control);
      assert.deepEqual(await untouched(control), before);
      assert.equal(before.changes, 0);
      assert.deepEqual(await status(control), { text, refused });
    });
  }

  test('a dismissed dialog leaves the last report as it was', async () => {
    const control = await pages.open();
    importAnswers(control, { outcome: 'read', lines: ['Je rayonne'] });
    await clickImport(control);
    importAnswers(control, { outcome: 'cancelled' });
    await clickImport(control);
    assert.deepEqual(await status(control), {
      text: `Import${NBSP}: 1 message ajouté, 0 doublon ignoré.`,
      refused: false,
    });
    assert.equal((await control.items()).length, 8);
  });

  test('an import into an empty list takes the empty-list text away', async () => {
    const control = await pages.open({ stored: storedList([]) });
    assert.deepEqual(await control.listContent(), [['msg-empty', EMPTY_LIST_TEXT]]);
    importAnswers(control, { outcome: 'read', lines: ['Je rayonne'] });
    await clickImport(control);
    assert.deepEqual(await control.listContent(), [['msg active', 'Je rayonne']]);
  });

  test('one dialog at a time: clicks while it is open ask nothing more', async () => {
    const control = await pages.open();
    let answer;
    importAnswers(
      control,
      () =>
        new Promise((resolve) => {
          answer = resolve;
        }),
    );
    await clickImport(control);
    await control.page.click('#import-list');
    await control.page.click('#export-list');
    await quiet(control);
    assert.equal(control.session.callsOf('message_file.import').length, 1);
    assert.equal(control.session.callsOf('message_file.export').length, 0);
    answer({ outcome: 'read', lines: ['Je rayonne'] });
    await control.waitForConfigs(2);
    assert.equal((await control.items()).length, 8);
    importAnswers(control, { outcome: 'cancelled' });
    await clickImport(control);
    assert.equal(control.session.callsOf('message_file.import').length, 2);
  });
});

// The list's one limit, here made small by the kept data: what « Exporter… » writes of a list
// at its limit, « Importer… » takes back, and one message more is refused whole.
describe('the limit', () => {
  const small = { messages: 20, bytes: 2000 };
  const numbered = (count, from = 0) =>
    Array.from({ length: count }, (_, at) => `Message n° ${from + at}`);

  async function exported(control) {
    let texts;
    control.session.answer('message_file.export', (args) => {
      texts = args.texts;
      return { outcome: 'written', altered: 0 };
    });
    await control.page.click('#export-list');
    await control.session.waitFor(() => texts, 'the export');
    return texts;
  }

  test('a list full by count exports and imports back whole into the default list', async () => {
    const full = [
      ...DEFAULT_TEXTS.map((text, at) => [text, at < 5]),
      ...numbered(13).map((text) => [text, false]),
    ];
    const source = await pages.open({
      kept: new KeptDataStandIn({ list: keptList(full), limits: small }),
    });
    assert.deepEqual(await source.listNote(), {
      text: `La liste est pleine${NBSP}: 20 messages ou 2${NBSP}Kio de texte au plus.`,
      refused: false,
    });
    const texts = await exported(source);
    assert.equal(texts.length, 20);

    const control = await pages.open({ kept: new KeptDataStandIn({ limits: small }) });
    importAnswers(control, { outcome: 'read', lines: texts });
    await clickImport(control);
    assert.deepEqual(await status(control), {
      text: `Import${NBSP}: 13 messages ajoutés, 7 doublons ignorés.`,
      refused: false,
    });
    assert.deepEqual(
      control.kept.texts().map(([text]) => text),
      texts,
    );
    assert.deepEqual(
      (await control.allItems()).map(([text]) => text),
      texts,
    );
  });

  test('a list full by size exports and imports back whole into an empty list', async () => {
    // 20 texts of 99 bytes in UTF-8, each with its line end: exactly the room.
    const encoded = (text) => new TextEncoder().encode(text).length;
    const sized = numbered(20).map((text) => {
      let sized = `${text} `;
      while (encoded(sized) < 98) sized += 'é';
      return encoded(sized) < 99 ? `${sized}e` : sized;
    });
    assert.ok(sized.every((text) => encoded(text) === 99));
    const room = { messages: 100, bytes: 20 * 100 };
    const source = await pages.open({
      kept: new KeptDataStandIn({
        list: keptList(sized.map((text) => [text, true])),
        limits: room,
      }),
    });
    const written = await exported(source);
    const control = await pages.open({ kept: new KeptDataStandIn({ list: [], limits: room }) });
    importAnswers(control, { outcome: 'read', lines: written });
    await clickImport(control);
    assert.deepEqual((await status(control)).refused, false);
    assert.deepEqual(
      control.kept.texts().map(([text]) => text),
      sized,
    );
  });

  const overflows = [
    [
      'a message to a full list',
      keptList(numbered(20).map((text) => [text, true])),
      ['Un de plus'],
      `Import refusé${NBSP}: la liste est déjà pleine (20 messages ou 2${NBSP}Kio de texte au plus). La liste est restée comme avant.`,
    ],
    [
      'one message more than the room',
      keptList(numbered(15).map((text) => [text, true])),
      numbered(6, 100),
      `Import refusé${NBSP}: avec ce fichier, la liste aurait 21 messages, pour 20 au plus (place pour 5 de plus). La liste est restée comme avant.`,
    ],
    [
      'text beyond the size',
      keptList([['Court', true]]),
      ['x'.repeat(1500), 'y'.repeat(600)],
      `Import refusé${NBSP}: avec ce fichier, la liste aurait 2,1${NBSP}Kio de texte, pour 2${NBSP}Kio au plus. La liste est restée comme avant.`,
    ],
  ];
  for (const [what, list, lines, refusal] of overflows) {
    test(`an import of ${what} is refused whole, and the kept list stays as it is shown`, async () => {
      const control = await pages.open({ kept: new KeptDataStandIn({ list, limits: small }) });
      const before = await untouched(control);
      importAnswers(control, { outcome: 'read', lines });
      await clickImport(control);
      assert.deepEqual(await status(control), { text: refusal, refused: true });
      assert.deepEqual(await untouched(control), before);
    });
  }
});

describe('the controls', () => {
  test('are named buttons reached with Tab and pressed with Enter or Space; the report is a status', async () => {
    const control = await pages.open();
    const controls = await control.page.evaluate(() =>
      ['import-list', 'export-list', 'transfer-status'].map((id) => {
        const node = document.getElementById(id);
        return [
          node.tagName,
          node.getAttribute('type'),
          node.getAttribute('role'),
          node.textContent,
        ];
      }),
    );
    assert.deepEqual(controls, [
      ['BUTTON', 'button', null, 'Importer…'],
      ['BUTTON', 'button', null, 'Exporter…'],
      ['P', null, 'status', ''],
    ]);
    importAnswers(control, { outcome: 'cancelled' });
    control.session.answer('message_file.export', () => ({ outcome: 'cancelled' }));
    await control.page.focus('#msg-list > li.msg:last-child .msg-text');
    const reached = [];
    for (let step = 0; step < 6 && reached.at(-1) !== 'export-list'; step += 1) {
      await control.page.keyboard.press('Tab');
      reached.push(
        await control.page.evaluate(
          () => document.activeElement.id || document.activeElement.className,
        ),
      );
    }
    assert.deepEqual(reached.slice(-2), ['import-list', 'export-list']);
    await control.page.keyboard.press('Enter');
    await control.session.waitForCall('message_file.export');
    await quiet(control); // one transfer at a time: the export's answer first
    await control.page.keyboard.press('Shift+Tab');
    await control.page.keyboard.press('Space');
    await control.session.waitForCall('message_file.import');
  });
});
