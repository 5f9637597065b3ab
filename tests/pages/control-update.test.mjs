// The control page's update flow at start-up: what it asks the updater, what it
// logs, and that the page does not wait for it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { controlPagesForThisFile, READY_LINE } from './control-page.mjs';

const FOUND = '[velumetra] update 1.0.0 → 1.1.0';
const INSTALLED = '[velumetra] update installed — applies on next launch';
const SKIPPED = '[velumetra] update check skipped:';

const pages = controlPagesForThisFile();

// The description exactly as the updater now answers it: no manifest in it.
const UPDATE = {
  rid: 3,
  currentVersion: '1.0.0',
  version: '1.1.0',
  date: null,
  body: null,
};

/** Opens the control page with the updater answering as given. */
function openWith({ check, install }) {
  return pages.open({
    beforeOpen(session) {
      session.answer('updater.check', check);
      if (install) session.answer('updater.download_and_install', install);
    },
  });
}

function updateLines(control) {
  return control.main.console
    .filter((line) => line.text.startsWith('[velumetra] update'))
    .map(({ type, text }) => [type, text]);
}

describe('update flow', () => {
  test('no newer release: one check, nothing installed, nothing logged', async () => {
    const control = await openWith({ check: () => null });
    await control.session.waitFor(
      () => 'value' in (control.session.callsOf('updater.check')[0] ?? {}),
      'the check answered',
    );
    assert.deepEqual(
      control.session.callsOf('updater.check').map((call) => call.args),
      [{}],
    );
    assert.deepEqual(control.session.callsOf('updater.download_and_install'), []);
    assert.deepEqual(updateLines(control), []);
  });

  test('a newer release is installed with its handle and a channel, and both lines are logged', async () => {
    const control = await openWith({ check: () => UPDATE, install: () => null });
    await control.main.waitForConsole(INSTALLED);
    const [install] = control.session.callsOf('updater.download_and_install');
    assert.equal(install.args.rid, 3);
    assert.equal(typeof install.args.onEvent.__channel, 'number');
    assert.deepEqual(Object.keys(install.args).sort(), ['onEvent', 'rid']);
    assert.deepEqual(updateLines(control), [
      ['log', FOUND],
      ['log', INSTALLED],
    ]);
  });

  test('a failed check or install is logged as skipped with its text, and not retried', async () => {
    const cases = [
      [
        {
          check: () => {
            throw new Error('Could not fetch a valid release JSON from the remote');
          },
        },
        [['warning', `${SKIPPED} Could not fetch a valid release JSON from the remote`]],
      ],
      [
        {
          check: () => UPDATE,
          install: () => {
            throw new Error('The signature verification failed');
          },
        },
        [
          ['log', FOUND],
          ['warning', `${SKIPPED} The signature verification failed`],
        ],
      ],
    ];
    for (const [answers, lines] of cases) {
      const control = await openWith(answers);
      await control.main.waitForConsole(/^\[velumetra\] update check skipped:/);
      assert.deepEqual(updateLines(control), lines);
      assert.equal(control.session.callsOf('updater.check').length, 1);
      assert.ok(control.session.callsOf('updater.download_and_install').length <= 1);
    }
  });

  test('the page is ready before the check has answered', async () => {
    let answerCheck;
    const control = await openWith({
      check: () =>
        new Promise((resolve) => {
          answerCheck = resolve;
        }),
    });
    // open() resolved on the ready line while the check is still waiting.
    assert.ok(control.main.console.some((line) => line.text === READY_LINE));
    assert.equal(typeof answerCheck, 'function');
    answerCheck(null);
  });
});
