// Opening the control page for a test: the overlay page first, listening, so that what the
// control page sends is asserted as the overlay receives it.
import assert from 'node:assert/strict';
import { after, afterEach, before } from 'node:test';
import { JournalStandIn } from './support/journal.mjs';
import { KeptDataStandIn } from './support/kept-data.mjs';
import { startHarness } from './support/harness.mjs';

export { JournalStandIn } from './support/journal.mjs';
export { KeptDataStandIn, LIMITS } from './support/kept-data.mjs';

/** Where earlier versions kept the list, in the page's web storage. */
export const STORAGE_KEY = 'velumetra.messages.v1';

export const DEFAULT_TEXTS = [
  'Je suis en excellente santé',
  'Je rééquilibre mon énergie intérieure',
  'Je clarifie ma mission de vie',
  'Chaque jour, je vais de mieux en mieux',
  'Les pensées positives prennent la première place',
  "Je mérite ce qu'il y a de meilleur",
  'Mon corps se régénère à chaque instant',
];
export const DEFAULT_ACTIVE_TEXTS = DEFAULT_TEXTS.slice(0, 5);

export const RECORD_FIELDS = [
  'messages',
  'minInterval',
  'maxInterval',
  'durationMs',
  'positions',
  'screens',
  'fontSize',
  'color',
  'outline',
  'testMode',
  'pauseInFullScreen',
  'pauseWhenLocked',
  'activeHours',
  'activeFrom',
  'activeUntil',
  'fontFamily',
  'order',
  'opacity',
  'imageSize',
];

/** Messages as the control page publishes them, `{ id, text }`, ids "m0", "m1", … */
export function asPublished(...texts) {
  return texts.map((text, index) => ({ id: `m${index}`, text }));
}

/** The texts of published messages, in order. */
export function textsOf(messages) {
  return messages.map((message) => message.text);
}

/** What a fresh control page publishes, its messages as their texts (`configs()`). */
export const INITIAL_RECORD = {
  messages: DEFAULT_ACTIVE_TEXTS,
  minInterval: 8,
  maxInterval: 12,
  durationMs: 12,
  positions: [true, false, true, true, false, true],
  screens: 'primary',
  fontSize: 35,
  color: '#ffffff',
  outline: '#222222',
  testMode: false,
  pauseInFullScreen: true,
  pauseWhenLocked: true,
  activeHours: false,
  activeFrom: '08:00',
  activeUntil: '22:00',
  fontFamily: '"Times New Roman", serif',
  order: 'random',
  opacity: 100,
  imageSize: 25,
};

// No-break spaces inside the guillemets.
export const EMPTY_LIST_TEXT = 'Aucun message — cliquez «\u00a0Ajouter\u00a0» pour commencer.';

export const READY_LINE = '[velumetra] control ready · backend online';

const ORDERS = ['vel-start', 'vel-stop', 'vel-flash-now'];

/** Stored form of a list of [text, active] pairs as earlier versions kept it, ids "m0", "m1", … */
export function storedList(pairs) {
  return JSON.stringify(pairs.map(([text, active], index) => ({ id: `m${index}`, text, active })));
}

/** Kept form of a list of [text, active] pairs, ids "m0", "m1", … */
export function keptList(pairs) {
  return pairs.map(([text, active], index) => [`m${index}`, text, active]);
}

/**
 * Keeps the sessions of one test file and checks, after each test, that neither page threw.
 * Use `afterEach(() => pages.closeAll())`.
 */
export class ControlPages {
  #harness;
  #open = [];

  constructor(harness) {
    this.#harness = harness;
  }

  /**
   * Opens overlay then control page. `kept`: the kept data (a KeptDataStandIn; by default one that
   * keeps nothing yet, a first start). `stored`: the list an earlier version kept in the web
   * storage (a string), or undefined for none; `localStorage`: every stored key and value instead. `autostart`: answer of launch_at_login.is_enabled (a function
   * answering the command, or a value). `viewport`: the pages' size (the harness default when
   * omitted). `animationSpeed`: as the harness takes it. `beforeOpen(session)` runs before any page
   * opens. `journal`: the journal's counts (a JournalStandIn; by default an empty one).
   */
  async open({
    kept = new KeptDataStandIn(),
    journal = new JournalStandIn(),
    stored,
    localStorage: earlier,
    autostart = false,
    clock = false,
    viewport,
    animationSpeed,
    beforeOpen,
  } = {}) {
    const localStorage = earlier ?? (stored === undefined ? undefined : { [STORAGE_KEY]: stored });
    const session = await this.#harness.newSession({
      localStorage,
      clock,
      viewport,
      animationSpeed,
    });
    const opened = { session };
    this.#open.push(opened);
    kept.answerIn(session);
    journal.answerIn(session);
    session.answer(
      'launch_at_login.is_enabled',
      typeof autostart === 'function' ? autostart : () => autostart,
    );
    // What the switch shows, for the tray: nothing to answer.
    session.answer('power.report_state', () => null);
    if (beforeOpen) await beforeOpen(session);
    opened.overlay = await session.openPage('overlay');
    await opened.overlay.waitForListeners('vel-config', ...ORDERS);
    opened.main = await session.openPage('main');
    await opened.main.waitForConsole(READY_LINE);
    return new ControlPage(session, opened.overlay, opened.main, kept, journal);
  }

  async closeAll() {
    for (const { session, overlay, main } of this.#open.splice(0)) {
      const errors = [...(overlay?.errors ?? []), ...(main?.errors ?? [])].map((e) => e.message);
      await session.close();
      assert.deepEqual(errors, [], 'a page threw');
    }
  }
}

export class ControlPage {
  constructor(session, overlay, main, kept, journal) {
    this.session = session;
    this.overlay = overlay;
    this.main = main;
    this.page = main.page;
    this.kept = kept;
    this.journal = journal;
  }

  /** The Flash settings as the overlay held them after each record it received, in order, with
   * the texts of its messages in `messages` (their ids vary from run to run): a record leaves out
   * the messages when they have not changed since the last it was sent. */
  configs() {
    let held = {};
    return this.overlay.received('vel-config').map((record) => {
      held = { ...held, ...record };
      return 'messages' in held ? { ...held, messages: textsOf(held.messages) } : held;
    });
  }

  /** The records themselves, as sent. */
  records() {
    return this.overlay.received('vel-config');
  }

  lastConfig() {
    return this.configs().at(-1);
  }

  /** The overlay's deliveries of vel-config and the three orders, as [event, payload] in order,
   * the messages of a record as their texts (as in `configs()`). */
  traffic() {
    return this.session.deliveries
      .filter((entry) => entry.label === 'overlay')
      .map(({ event, payload }) => [
        event,
        Array.isArray(payload?.messages)
          ? { ...payload, messages: textsOf(payload.messages) }
          : payload,
      ]);
  }

  /** Names of the orders the overlay received. */
  orders() {
    return this.traffic()
      .map(([event]) => event)
      .filter((event) => ORDERS.includes(event));
  }

  /** Resolves once the overlay has received at least `count` records. */
  waitForConfigs(count) {
    return this.session.waitFor(
      () => this.configs().length >= count,
      `${count} vel-config records`,
    );
  }

  /** The kept list as earlier versions stored it (JSON of {id, text, active}), or null. */
  stored() {
    const list = this.kept.list();
    return list === null
      ? null
      : JSON.stringify(list.map(([id, text, active]) => ({ id, text, active })));
  }

  /** The kept entries as {id, text, active}. */
  storedEntries() {
    return JSON.parse(this.stored());
  }

  counters() {
    return this.page.evaluate(() => [
      document.getElementById('count-active').textContent,
      document.getElementById('count-total').textContent,
    ]);
  }

  /** Each list item as [text, active]; the edit field's value stands in for an item in edit. */
  items() {
    return this.page.$$eval('#msg-list > li.msg', (items) =>
      items.map((item) => [
        item.querySelector('.msg-text')?.textContent ?? item.querySelector('.msg-edit').value,
        item.classList.contains('active'),
      ]),
    );
  }

  /** The `data-id` of every list item, in order. */
  ids() {
    return this.page.$$eval('#msg-list > li.msg', (items) => items.map((item) => item.dataset.id));
  }

  /** The list element's children as [class, text]. */
  listContent() {
    return this.page.$$eval('#msg-list > li', (items) =>
      items.map((item) => [item.className, item.textContent]),
    );
  }

  item(text) {
    return this.page.locator('#msg-list > li.msg', {
      has: this.page.locator('.msg-text', { hasText: new RegExp(`^${escapeRegExp(text)}$`) }),
    });
  }

  /** Every entry of the list as [text, active], as the rows show them: only the rows in view
   * are drawn, so the list is scrolled from top to bottom, then back where it was. */
  allItems() {
    return this.page.evaluate(async () => {
      const list = document.getElementById('msg-list');
      const frames = () =>
        new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      const rows = new Map();
      const readDrawn = () => {
        for (const item of list.querySelectorAll(':scope > li.msg')) {
          const text =
            item.querySelector('.msg-text')?.textContent ?? item.querySelector('.msg-edit').value;
          rows.set(Number(item.getAttribute('aria-posinset')), [
            text,
            item.classList.contains('active'),
          ]);
        }
      };
      const was = list.scrollTop;
      list.scrollTop = 0;
      await frames();
      readDrawn();
      while (list.scrollTop + list.clientHeight < list.scrollHeight - 1) {
        const from = list.scrollTop;
        list.scrollTop = from + list.clientHeight;
        await frames();
        if (list.scrollTop <= from) break;
        readDrawn();
      }
      list.scrollTop = was;
      await frames();
      return [...rows].sort(([a], [b]) => a - b).map(([, row]) => row);
    });
  }

  /** Clicks « Ajouter » and waits for the new entry's edit field to take the keyboard (the entry
   * shows once it is kept; only the rows in view are drawn, each knowing the list's length). */
  async add() {
    const size = () =>
      this.page.evaluate(() =>
        document.querySelector('#msg-list > li.msg')?.getAttribute('aria-setsize'),
      );
    const before = Number((await size()) ?? 0);
    await this.page.click('#add-msg');
    await this.page.waitForFunction(
      (count) =>
        Number(document.querySelector('#msg-list > li.msg')?.getAttribute('aria-setsize') ?? 0) >
          count && document.activeElement?.classList.contains('msg-edit'),
      before,
    );
  }

  /** Clicks a button of an item, the way a pointer reaches it (the actions show on hover). */
  async clickAction(text, kind) {
    const item = this.item(text);
    await item.hover();
    await item.locator(`.act.${kind}`).click();
  }

  reload() {
    return this.page.reload().then(() => this.main.waitForConsole(READY_LINE));
  }

  /** The list note over the list, and whether it says a refusal. */
  listNote() {
    return this.page.evaluate(() => {
      const note = document.getElementById('list-note');
      return { text: note.textContent, refused: note.classList.contains('is-refused') };
    });
  }

  /** Everything the page has in its web storage, key → text. */
  storage() {
    return this.page.evaluate(() => ({ ...localStorage }));
  }
}

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/**
 * Waits until the page has nothing more on its way to the native side: a turn of the page's event
 * loop (a message-channel task, which a paused clock does not hold), every call it made by then
 * recorded, every event it sent by then handed to its pages, and a turn of ours, repeated until a
 * round brings no new call and no new answer and every answer already given had reached the page
 * before its turn (an answer is recorded here before it travels, and what the page does with it
 * comes after). Calls a test holds stay held; whatever the page would send without them has
 * arrived, so a negative check after this can see its own failure.
 */
export async function quiet(control) {
  const { session, page, main } = control;
  const state = () =>
    session.calls.map((call) => ('value' in call || 'error' in call ? 'a' : 'c')).join('');
  let before;
  let reached;
  do {
    before = state();
    const seen = await page.evaluate(
      () =>
        new Promise((done) => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () =>
            done({
              documentId: window.__velumetraTest.documentId,
              answers: window.__velumetraTest.answersReceived(),
            });
          channel.port2.postMessage(null);
        }),
    );
    await main.callsDelivered();
    await session.routed();
    await new Promise((done) => setImmediate(done));
    reached = seen.documentId !== main.documentId || seen.answers >= main.answersSent;
  } while (state() !== before || !reached);
}

/**
 * Holds the control page's vel-config emits while `hold` is on; `release()` lets the held ones
 * through, in order. The overlay receives nothing of a held emit until then.
 */
export function holdPublications(session) {
  const held = [];
  const gate = { holding: true, count: () => held.length };
  session.answer('event.emit_to', (args, { forward }) => {
    if (!gate.holding || args.event !== 'vel-config') return forward();
    return new Promise((resolve) => held.push(() => resolve(forward())));
  });
  gate.release = async () => {
    gate.holding = false;
    for (const letThrough of held.splice(0)) letThrough();
  };
  return gate;
}

/**
 * One harness for the calling test file, its pages closed after each test. Call at the top
 * level of the file; the answer's `open` takes the options of `ControlPages.open`, and its
 * `harness()` is the file's harness, for sessions of a test's own.
 */
export function controlPagesForThisFile() {
  let harness;
  let pages;
  before(async () => {
    harness = await startHarness();
    pages = new ControlPages(harness);
  });
  afterEach(() => pages.closeAll());
  after(() => harness?.close());
  return { open: (options) => pages.open(options), harness: () => harness };
}
