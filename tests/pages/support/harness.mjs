// Page-test harness: the built pages in Chromium with the shell's real bridge,
// a stand-in for WebKit's script message handler, and the native side of the
// calls played here (event routing, scripted service answers).
//
//   import { startHarness } from './support/harness.mjs';
//
//   const harness = await startHarness();     // one browser + one loopback server per test file
//   after(() => harness.close());
//
//   const session = await harness.newSession({ clock: true, seed: 7 });   // one browser context
//   const overlay = await session.openPage('overlay');   // /overlay.html as window label 'overlay'
//   const main = await session.openPage('main');         // /index.html as window label 'main'
//   ...
//   await session.close();
//
// harness
//   startHarness({ pagesDir })   pagesDir defaults to $VELUMETRA_PAGES_DIR, else build/pages
//   harness.origin               'http://127.0.0.1:<port>'
//   harness.newSession(options)  options:
//     clock: true | Date | ms    pause the page clock (Playwright clock) at that time (true: a
//                                fixed date) before any page opens; performance.now() then
//                                starts at 0, frames come every 16 ms of page time, and time
//                                moves only through session.clock.runFor / fastForward / pauseAt
//                                (a display at another rate, with exact frame times:
//                                support/frame-clock.mjs)
//     seed: number               seed of every page's Math.random (default 1)
//     localStorage: { key: text } stored for the page origin before the first page opens
//     viewport: { width, height } default 1280 × 800
//     animationSpeed: number     how much faster than real time CSS animations and transitions
//                                run (default 100; 1 for real time). A click waits until its
//                                target stands still, so the pages' entrance and view animations
//                                would otherwise take most of a test's time. Computed styles and
//                                an animation's own timing (delay, duration, easing) are as written.
//   harness.close()
//
// session (one browser context, one event channel, one record)
//   session.openPage(label, { path, seed })  opens a window; resolves with a window handle
//                                (below) once the page has loaded
//   session.answer(command, fn)  answers a page command: fn(args, { label, forward }) returns the
//                                value (or a promise of it) or throws; a thrown Error's message is
//                                the error text the page's promise rejects with. `forward()` runs
//                                the default handling (event commands are routed; any other
//                                command is rejected with "unknown command: <name>").
//                                Example: session.answer('launch_at_login.is_enabled', () => true)
//   session.calls                every command a page invoked, in order:
//                                { seq, label, command, args, value | error } (value/error set
//                                once answered)
//   session.callsOf(command, label?)  the calls of one command (and one window label)
//   session.deliveries           every event handed to a page listener:
//                                { seq, label, event, id, payload }
//   session.emitTo(label, event, payload) / session.emit(event, payload)
//                                sends an event as another window would; resolves once each
//                                listening page has run its handler
//   session.routed()             resolves once every event command routed so far was handed on
//   session.waitFor(check, what) resolves with check()'s first truthy value; check() is retried
//                                whenever a call, delivery, console line or page error arrives
//                                (fails after 5 s with `what` in the message)
//   session.waitForCall(command, predicate?)  the first call of command (matching predicate)
//   session.blocked              URLs outside the page origin that a page tried to load (aborted)
//   session.clock                the context's Playwright clock (runFor, fastForward, pauseAt ...)
//   session.context              the Playwright browser context
//
// window handle (one page)
//   win.label, win.page          window label and Playwright page
//   win.console                  [{ seq, type, text }] console messages of the page
//   win.errors                   [{ seq, message }] uncaught page errors
//   win.listening()              event names the current document listens to
//   win.waitForListeners(...events)
//   win.waitForConsole(textOrRegExp)  the first console entry matching
//   win.callsDelivered()         resolves once every call the page already made has been recorded
//   win.received(event?)         payloads delivered to this window (of one event)
//   win.queueRandom(...values)   Math.random hands these out first, then the seeded sequence
//   win.randomDraws()            every value Math.random returned so far
//   win.record(selector)         starts recording an element: after each task that changed it
//   win.recorded(selector)       → [{ t: performance.now(), text, cssText, style: { prop: value } }]
//
// `seq` numbers are one counter per session across calls, deliveries, console lines and errors,
// so a test can tell what came first.
import { randomBytes } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { installPageStandIn } from './in-page.mjs';
import { serveFolder } from './static-server.mjs';
import { WindowEvents } from './window-events.mjs';

const repositoryRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const hostBinding = '__velumetraHost';
const pagePaths = { main: '/index.html', overlay: '/overlay.html' };
const fixedEpoch = Date.UTC(2024, 0, 1);
const waitLimitMs = 5000;

// The bridge as the shell injects it: its one function expression called with
// this run's token as a JSON string.
const bridgeToken = randomBytes(16).toString('hex');
const bridgeScript = (() => {
  const source = readFileSync(resolve(repositoryRoot, 'runtime/webkit/bridge.js'), 'utf8').replace(
    /[\s;]+$/,
    '',
  );
  return `(${source})(${JSON.stringify(bridgeToken)});`;
})();

const chromiumArguments = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function errorText(error) {
  return error instanceof Error ? error.message : String(error);
}

class PageWindow {
  label;
  page;
  documentId = null;
  /** Answers handed back to the current document (recorded before they reach it). */
  answersSent = 0;
  console = [];
  errors = [];
  #session;
  #deliveries = Promise.resolve();

  constructor(session, label, page) {
    this.#session = session;
    this.label = label;
    this.page = page;
  }

  /** Hands one event message to the page; resolves to whether a handler ran there. */
  deliver(messageJson, documentId) {
    const run = this.#deliveries.then(() =>
      this.page
        .evaluate(
          ([message, document]) => {
            if (window.__velumetraTest?.documentId !== document) return false;
            window.__VELUMETRA__.deliver(message);
            return true;
          },
          [messageJson, documentId],
        )
        .catch(() => false),
    );
    this.#deliveries = run;
    return run;
  }

  /**
   * Resolves once every call this page has already posted is in `session.calls`: the host binding
   * hands its calls to us in the order they were made, so one more, refused unrecorded for want of
   * the token, comes in behind them.
   */
  callsDelivered() {
    return this.page.evaluate(
      ([binding, probe]) =>
        window[binding](window.__velumetraTest.documentId, probe).then(() => {}),
      [hostBinding, '{}'],
    );
  }

  listening() {
    return this.#session.events.listenedBy(this);
  }

  waitForListeners(...events) {
    return this.#session.waitFor(
      () => events.every((event) => this.listening().includes(event)),
      `${this.label} listening to ${events.join(', ')}`,
    );
  }

  waitForConsole(expected) {
    const matches = (text) =>
      typeof expected === 'string' ? text === expected : expected.test(text);
    return this.#session.waitFor(
      () => this.console.find((entry) => matches(entry.text)),
      `console line ${expected} in ${this.label}`,
    );
  }

  received(event) {
    return this.#session.deliveries
      .filter(
        (entry) => entry.label === this.label && (event === undefined || entry.event === event),
      )
      .map((entry) => entry.payload);
  }

  queueRandom(...values) {
    return this.page.evaluate((list) => window.__velumetraTest.queueRandom(list), values);
  }

  randomDraws() {
    return this.page.evaluate(() => window.__velumetraTest.randomDraws());
  }

  record(selector) {
    return this.page.evaluate((target) => window.__velumetraTest.record(target), selector);
  }

  recorded(selector) {
    return this.page.evaluate((target) => window.__velumetraTest.recorded(target), selector);
  }
}

class Session {
  calls = [];
  deliveries = [];
  blocked = [];
  windows = [];
  events;
  context;
  #origin;
  #seed;
  #answers = new Map();
  #routing = new Set();
  #waiters = new Set();
  #sequence = 0;

  #animationSpeed;

  constructor(context, { origin, seed, animationSpeed }) {
    this.context = context;
    this.#origin = origin;
    this.#seed = seed;
    this.#animationSpeed = animationSpeed;
    this.events = new WindowEvents({
      windows: () => this.windows,
      onDelivered: (window, data) => {
        this.deliveries.push({ seq: this.#next(), label: window.label, ...data });
        this.#changed();
      },
    });
  }

  get clock() {
    return this.context.clock;
  }

  async openPage(label, { path = pagePaths[label], seed = this.#seed } = {}) {
    if (!path) throw new Error(`no page path known for window label "${label}"`);
    const page = await this.context.newPage();
    if (this.#animationSpeed !== 1) {
      const devtools = await this.context.newCDPSession(page);
      await devtools.send('Animation.enable');
      await devtools.send('Animation.setPlaybackRate', { playbackRate: this.#animationSpeed });
    }
    const window = new PageWindow(this, label, page);
    page.on('console', (message) => {
      window.console.push({ seq: this.#next(), type: message.type(), text: message.text() });
      this.#changed();
    });
    page.on('pageerror', (error) => {
      window.errors.push({ seq: this.#next(), message: error.message });
      this.#changed();
    });
    page.on('close', () => {
      this.windows = this.windows.filter((open) => open !== window);
      this.events.forget(window);
    });
    await page.exposeBinding(hostBinding, (_source, documentId, requestJson) =>
      this.#invoke(window, documentId, requestJson),
    );
    await page.addInitScript(installPageStandIn, { seed, hostBinding });
    await page.addInitScript({ content: bridgeScript });
    this.windows.push(window);
    await page.goto(this.#origin + path);
    return window;
  }

  answer(command, fn) {
    this.#answers.set(command, fn);
  }

  callsOf(command, label) {
    return this.calls.filter(
      (call) => call.command === command && (label === undefined || call.label === label),
    );
  }

  emitTo(label, event, payload = null) {
    return this.events.send(label, event, payload);
  }

  emit(event, payload = null) {
    return this.events.send(null, event, payload);
  }

  /** Resolves once every event command routed so far has been handed to its pages and answered
   * (a test's own `answer` that has not yet forwarded is not waited for). */
  async routed() {
    while (this.#routing.size > 0) await Promise.all(this.#routing);
  }

  waitFor(check, what = 'condition') {
    const first = check();
    if (first) return Promise.resolve(first);
    return new Promise((done, fail) => {
      const waiter = {
        check() {
          const value = check();
          if (!value) return;
          this.end();
          done(value);
        },
        end: () => {
          clearTimeout(timer);
          this.#waiters.delete(waiter);
        },
      };
      const timer = setTimeout(() => {
        waiter.end();
        fail(new Error(`timed out waiting for ${what}`));
      }, waitLimitMs);
      this.#waiters.add(waiter);
    });
  }

  waitForCall(command, predicate = () => true) {
    return this.waitFor(
      () => this.calls.find((call) => call.command === command && predicate(call)),
      `a call of ${command}`,
    );
  }

  async close() {
    await this.context.close();
  }

  #next() {
    return ++this.#sequence;
  }

  #changed() {
    for (const waiter of [...this.#waiters]) waiter.check();
  }

  async #invoke(window, documentId, requestJson) {
    if (window.documentId !== documentId) {
      window.documentId = documentId;
      window.answersSent = 0;
      this.events.forgetOldDocuments(window);
    }
    const { token, command, args } = JSON.parse(requestJson);
    if (token !== bridgeToken) {
      return JSON.stringify({ error: "calls are only accepted from the application's own pages" });
    }
    const call = { seq: this.#next(), label: window.label, command, args };
    this.calls.push(call);
    this.#changed();
    try {
      call.value = (await this.#answerFor(window, command, args)) ?? null;
      return JSON.stringify({ text: JSON.stringify(call.value) });
    } catch (error) {
      call.error = errorText(error);
      return JSON.stringify({ error: call.error });
    } finally {
      if (window.documentId === documentId) window.answersSent += 1;
      this.#changed();
    }
  }

  async #answerFor(window, command, args) {
    const forward = () => {
      const routed = this.events.handle(window, command, args);
      const settled = routed.catch(() => {}).finally(() => this.#routing.delete(settled));
      this.#routing.add(settled);
      return routed;
    };
    const answer = this.#answers.get(command);
    return answer ? answer(args, { label: window.label, forward }) : forward();
  }
}

class Harness {
  origin;
  #browser;
  #server;

  constructor(browser, server) {
    this.#browser = browser;
    this.#server = server;
    this.origin = server.origin;
  }

  async newSession({
    clock = false,
    seed = 1,
    localStorage,
    viewport = { width: 1280, height: 800 },
    animationSpeed = 100,
  } = {}) {
    const storageState = localStorage
      ? {
          cookies: [],
          origins: [
            {
              origin: this.origin,
              localStorage: Object.entries(localStorage).map(([name, value]) => ({ name, value })),
            },
          ],
        }
      : undefined;
    const context = await this.#browser.newContext({
      viewport,
      storageState,
      serviceWorkers: 'block',
    });
    const session = new Session(context, { origin: this.origin, seed, animationSpeed });
    await context.route(
      (url) => url.origin !== this.origin,
      (route) => {
        session.blocked.push(route.request().url());
        return route.abort();
      },
    );
    if (clock !== false) await context.clock.pauseAt(clock === true ? fixedEpoch : clock);
    return session;
  }

  async close() {
    await this.#browser.close();
    await this.#server.close();
  }
}

export async function startHarness({
  pagesDir = process.env.VELUMETRA_PAGES_DIR || resolve(repositoryRoot, 'build/pages'),
} = {}) {
  if (
    !existsSync(resolve(pagesDir, 'overlay.html')) ||
    !existsSync(resolve(pagesDir, 'index.html'))
  ) {
    throw new Error(`no built pages in ${pagesDir}: run \`npm run build\` first`);
  }
  const server = await serveFolder(pagesDir);
  try {
    const browser = await chromium.launch({
      executablePath: '/usr/bin/chromium-headless-shell',
      headless: true,
      args: chromiumArguments,
    });
    return new Harness(browser, server);
  } catch (error) {
    await server.close();
    throw error;
  }
}
