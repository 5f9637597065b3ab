// Orders for the power switch from outside its window (the tray's entry, a later start on the
// command line, the desktop's shortcut) arrive as `vel-power-order`: each runs the path a click
// takes, and the page tells the native side what its switch shows each time it is set.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { controlPagesForThisFile, quiet, storedList } from './control-page.mjs';

const pages = controlPagesForThisFile();

const powerShown = (control) =>
  control.page.evaluate(() => [
    document.getElementById('power').getAttribute('aria-checked'),
    document.getElementById('power-label').textContent,
  ]);

const reports = (control) =>
  control.session.callsOf('power.report_state', 'main').map((call) => call.args);

async function switchedOn(control) {
  await control.page.click('#power');
  await control.session.waitFor(() => control.orders().includes('vel-start'), 'vel-start');
  await quiet(control);
}

describe('orders for the power switch', () => {
  // [switch before, order, switch after, what the overlay is then sent]
  const cases = [
    [false, 'pause', false, []],
    [true, 'pause', false, ['vel-stop']],
    [false, 'resume', true, ['vel-start']],
    [true, 'resume', true, []],
    [false, 'toggle', true, ['vel-start']],
    [true, 'toggle', false, ['vel-stop']],
    [false, 'test', false, ['vel-flash-now']],
    [true, 'test', true, ['vel-flash-now']],
  ];
  for (const [before, order, after, sent] of cases) {
    test(`${order} with the switch ${before ? 'on' : 'off'}: ${after ? 'on' : 'off'}, ${
      sent.join(', ') || 'nothing'
    } sent`, async () => {
      const control = await pages.open();
      await quiet(control);
      if (before) await switchedOn(control);
      const earlier = control.orders().length;
      const records = control.configs().length;
      await control.session.emitTo('main', 'vel-power-order', { order });
      await quiet(control);
      assert.deepEqual(
        await powerShown(control),
        after ? ['true', 'Actif'] : ['false', 'En pause'],
      );
      assert.deepEqual(control.orders().slice(earlier), sent);
      // As a click: each order goes after a full publication.
      assert.equal(control.configs().length, records + sent.length);
      assert.deepEqual(reports(control).at(-1), { running: after });
    });
  }

  test('orders in a row each run in turn, from where the one before left the switch', async () => {
    const control = await pages.open();
    for (const order of ['toggle', 'toggle', 'resume', 'toggle', 'pause', 'resume']) {
      await control.session.emitTo('main', 'vel-power-order', { order });
    }
    await quiet(control);
    assert.deepEqual(await powerShown(control), ['true', 'Actif']);
    assert.deepEqual(
      reports(control).map(({ running }) => running),
      [false, true, false, true, false, true],
    );
    assert.deepEqual(control.orders().at(-1), 'vel-start');
  });

  test('what is no order is said in the console and changes nothing', async () => {
    const control = await pages.open();
    await switchedOn(control);
    const earlier = control.orders().length;
    for (const payload of [{ order: 'explode' }, { order: 'toString' }, {}, null, { order: 7 }]) {
      await control.session.emitTo('main', 'vel-power-order', payload);
    }
    await quiet(control);
    assert.deepEqual(await powerShown(control), ['true', 'Actif']);
    assert.deepEqual(control.orders().slice(earlier), []);
    const refused = control.main.console.filter((line) =>
      line.text.startsWith('[velumetra] not an order'),
    );
    assert.equal(refused.length, 5);
  });

  test('« Tester » ordered with nothing to show says so, as the button does', async () => {
    const control = await pages.open({ stored: storedList([['Inactif', false]]) });
    await control.session.emitTo('main', 'vel-power-order', { order: 'test' });
    await quiet(control);
    assert.equal(
      await control.page.textContent('#show-note'),
      'Aucun message actif — rien à afficher.',
    );
  });
});

describe('the switch as the native side hears it', () => {
  test('said at start, at each click and at a start that resumes', async () => {
    const control = await pages.open();
    await quiet(control);
    assert.deepEqual(reports(control), [{ running: false }]);
    await switchedOn(control);
    await control.page.click('#power');
    await quiet(control);
    assert.deepEqual(reports(control), [{ running: false }, { running: true }, { running: false }]);

    const resumed = await pages.open({
      localStorage: {
        'velumetra.settings.v1': JSON.stringify({ resumeAtLaunch: true, running: true }),
      },
    });
    await quiet(resumed);
    assert.deepEqual(reports(resumed), [{ running: true }]);
  });

  test('a report the native side refuses is said in the console and the switch works on', async () => {
    const control = await pages.open({
      beforeOpen: (session) =>
        session.answer('power.report_state', () => {
          throw new Error('not offered');
        }),
    });
    await switchedOn(control);
    assert.deepEqual(await powerShown(control), ['true', 'Actif']);
    assert.ok(
      control.main.console.some(
        (line) => line.text === '[velumetra] power switch not reported: not offered',
      ),
    );
  });
});
