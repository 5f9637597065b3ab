// The page-test harness itself, on two tiny fixture pages: if its stand-in
// channel misroutes or swallows an answer, every page test above it lies.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { copyFile } from 'node:fs/promises';
import { startHarness } from './support/harness.mjs';

// Each fixture page listens to "ping" and keeps what it received.
const fixturePage = `<!doctype html><meta charset="utf-8"><title>fixture</title>
<script type="module">
  window.received = [];
  const bridge = window.__VELUMETRA__;
  const callback = bridge.callback((record) => window.received.push(record));
  window.listenerId = bridge.invoke('event.listen', { event: 'ping', callback });
</script>`;

// A page that uses the pages' own module for channels.
const channelPage = `<!doctype html><meta charset="utf-8"><title>channel</title>
<script type="module">
  import { Channel, invoke } from '/assets/event.js';
  window.Channel = Channel;
  window.invoke = invoke;
</script>`;
// It and the one module it imports, the names of the commands.
const sharedFolder = resolve(dirname(fileURLToPath(import.meta.url)), '../../ui/shared');

let folder;
let harness;

before(async () => {
  folder = await mkdtemp(join(tmpdir(), 'velumetra-harness-'));
  await mkdir(join(folder, 'assets'));
  await writeFile(join(folder, 'index.html'), fixturePage);
  await writeFile(join(folder, 'overlay.html'), fixturePage);
  await writeFile(join(folder, 'assets', 'page.js'), 'export {};');
  await writeFile(join(folder, 'assets', 'face.woff2'), 'w');
  await writeFile(join(folder, 'channel.html'), channelPage);
  for (const module of ['event.js', 'protocol.js']) {
    await copyFile(join(sharedFolder, module), join(folder, 'assets', module));
  }
  harness = await startHarness({ pagesDir: folder });
});

after(async () => {
  await harness?.close();
  await rm(folder, { recursive: true, force: true });
});

function fetchRaw(path) {
  return new Promise((done, fail) => {
    request(`${harness.origin}${path}`, (response) => {
      response.resume();
      response.on('end', () =>
        done({ status: response.statusCode, type: response.headers['content-type'] }),
      );
    })
      .on('error', fail)
      .end();
  });
}

async function openBoth(session) {
  const overlay = await session.openPage('overlay');
  const main = await session.openPage('main');
  await overlay.waitForListeners('ping');
  await main.waitForListeners('ping');
  return { overlay, main };
}

const receivedPayloads = (window) =>
  window.page.evaluate(() => window.received.map((record) => record.payload));

describe('loopback page server', () => {
  for (const [path, status, type] of [
    ['/overlay.html', 200, 'text/html; charset=utf-8'],
    ['/assets/page.js', 200, 'text/javascript; charset=utf-8'],
    ['/assets/face.woff2', 200, 'font/woff2'],
    ['/assets/missing.js', 404, undefined],
    ['/%2e%2e/%2e%2e/etc/passwd', 404, undefined],
  ]) {
    test(`${path} → ${status}`, async () => {
      const answer = await fetchRaw(path);
      assert.equal(answer.status, status);
      if (type) assert.equal(answer.type, type);
    });
  }
});

describe('window events', () => {
  test('emit_to reaches only the windows with that label', async () => {
    const session = await harness.newSession();
    const { overlay, main } = await openBoth(session);
    await main.page.evaluate(() =>
      window.__VELUMETRA__.invoke('event.emit_to', {
        target: 'overlay',
        event: 'ping',
        payload: { n: 1 },
      }),
    );
    await overlay.page.evaluate(() =>
      window.__VELUMETRA__.invoke('event.emit_to', { target: 'main', event: 'ping', payload: 2 }),
    );
    await main.page.evaluate(() =>
      window.__VELUMETRA__.invoke('event.emit_to', {
        target: 'overlay',
        event: 'other',
        payload: 3,
      }),
    );
    assert.deepEqual(await receivedPayloads(overlay), [{ n: 1 }]);
    assert.deepEqual(await receivedPayloads(main), [2]);
    assert.deepEqual(overlay.received('ping'), [{ n: 1 }]);
    const record = await overlay.page.evaluate(async () => ({
      first: window.received[0],
      id: await window.listenerId,
    }));
    assert.deepEqual(record.first, { event: 'ping', id: record.id, payload: { n: 1 } });
    await session.close();
  });

  test('a reload stops deliveries to the old listener', async () => {
    const session = await harness.newSession();
    const { overlay } = await openBoth(session);
    await session.emitTo('overlay', 'ping', 'before reload');

    await overlay.page.reload();
    await session.waitFor(
      () => session.callsOf('event.listen', 'overlay').length === 2,
      'listen after reload',
    );
    await session.emitTo('overlay', 'ping', 'after reload');
    assert.deepEqual(await receivedPayloads(overlay), ['after reload']);
    assert.deepEqual(overlay.received(), ['before reload', 'after reload']);
    await session.close();
  });
});

describe('commands', () => {
  test('a stubbed answer resolves, a thrown error rejects with its text, an unknown command is rejected', async () => {
    const session = await harness.newSession();
    const main = await session.openPage('main');
    session.answer('launch_at_login.is_enabled', () => true);
    session.answer('launch_at_login.enable', () => {
      throw new Error('agent folder is read-only');
    });
    const outcome = await main.page.evaluate(async () => {
      const settle = (promise) =>
        promise.then(
          (value) => ({ value }),
          (error) => ({ error: error instanceof Error ? error.message : 'not an Error' }),
        );
      const bridge = window.__VELUMETRA__;
      return [
        await settle(bridge.invoke('launch_at_login.is_enabled', {})),
        await settle(bridge.invoke('launch_at_login.enable', {})),
        await settle(bridge.invoke('no.such.command', { x: 1 })),
        await settle(bridge.invoke('event.emit_to', { event: 'ping', payload: 1 })),
      ];
    });
    assert.deepEqual(outcome, [
      { value: true },
      { error: 'agent folder is read-only' },
      { error: 'unknown command: no.such.command' },
      { error: 'event.emit_to: "target" must be a string' },
    ]);
    assert.deepEqual(
      session.calls.slice(-4).map(({ label, command, args }) => ({ label, command, args })),
      [
        { label: 'main', command: 'launch_at_login.is_enabled', args: {} },
        { label: 'main', command: 'launch_at_login.enable', args: {} },
        { label: 'main', command: 'no.such.command', args: { x: 1 } },
        { label: 'main', command: 'event.emit_to', args: { event: 'ping', payload: 1 } },
      ],
    );
    await session.close();
  });
});

describe('channels', () => {
  test('a channel travels in the arguments as its id and hands messages over in their order', async () => {
    const session = await harness.newSession();
    const main = await session.openPage('main', { path: '/channel.html' });
    session.answer('svc.progress', () => 'done');
    await main.page.waitForFunction(() => window.Channel);
    const outcome = await main.page.evaluate(async () => {
      const got = [];
      const channel = new window.Channel((message) => got.push(message));
      const answer = await window.invoke('svc.progress', { onEvent: channel });
      // Deliveries as the native side sends them, the second overtaking the first.
      const send = (index, message) =>
        window.__VELUMETRA__.deliver(
          JSON.stringify({ callback: channel.id, data: { index, message } }),
        );
      send(1, 'b');
      const beforeFirst = got.slice();
      send(0, 'a');
      send(2, 'c');
      return { answer, id: channel.id, beforeFirst, got };
    });
    assert.equal(outcome.answer, 'done');
    assert.deepEqual(session.callsOf('svc.progress')[0].args, {
      onEvent: { __channel: outcome.id },
    });
    assert.deepEqual(outcome.beforeFirst, [], 'a message waits for the one before it');
    assert.deepEqual(outcome.got, ['a', 'b', 'c']);
    await session.close();
  });
});

describe('controlled randomness and time', () => {
  test('queued values come first, then the seeded sequence, the same in every page', async () => {
    const session = await harness.newSession({ seed: 42 });
    const { overlay, main } = await openBoth(session);
    await overlay.queueRandom(0.25, 0.75);
    const fromOverlay = await overlay.page.evaluate(() => [
      Math.random(),
      Math.random(),
      Math.random(),
    ]);
    const fromMain = await main.page.evaluate(() => [Math.random()]);
    assert.deepEqual(fromOverlay.slice(0, 2), [0.25, 0.75]);
    assert.equal(fromOverlay[2], fromMain[0]);
    assert.deepEqual(await overlay.randomDraws(), fromOverlay);
    await session.close();
  });

  test('the paused clock starts at 0 and moves only when told', async () => {
    const session = await harness.newSession({ clock: true });
    const overlay = await session.openPage('overlay');
    await overlay.page.evaluate(() => {
      window.fired = [];
      setTimeout(() => window.fired.push(performance.now()), 1000);
    });
    await session.clock.runFor(999);
    assert.deepEqual(await overlay.page.evaluate(() => window.fired), []);
    await session.clock.runFor(1);
    assert.deepEqual(await overlay.page.evaluate(() => window.fired), [1000]);
    await session.close();
  });
});
