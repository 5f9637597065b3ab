// The native `kept_data` service as the page tests play it: the list and the settings held here,
// in memory, answering the four commands with the shapes the native side answers them with
// (services/kept_data/kept_data_service.hpp). A test may make it refuse: `capacity` is the room
// of a small disk, in bytes of what is kept (the list and the settings as JSON); a change that
// would need more is refused as the native side refuses on a full disk, and not kept.
//
//   const kept = new KeptDataStandIn({ list: [['a', 'Un', true]], settings: {…}, limits });
//   kept.answerIn(session);
//   kept.list()            → [[id, text, active], …] as kept, or null when none is
//   kept.texts()           → [[text, active], …]
//   kept.settings()        → the kept settings object, or null
//   kept.size()            → the room what is kept takes, in bytes
//   kept.capacity = 2000;  kept.refuseWith = 'read-only';   (null: take everything)

export const LIMITS = Object.freeze({ messages: 100000, bytes: 16 * 1024 * 1024 });

const KEPT = Object.freeze({ outcome: 'kept' });

function refused(reason) {
  return { outcome: 'refused', reason };
}

function isEntry(value) {
  return (
    Array.isArray(value) &&
    value.length === 3 &&
    typeof value[0] === 'string' &&
    value[0] !== '' &&
    typeof value[1] === 'string' &&
    typeof value[2] === 'boolean'
  );
}

export class KeptDataStandIn {
  /** Every change the page asked for, kept or refused: { change, outcome }. */
  changes = [];
  capacity = null;
  refuseWith = 'full';
  #list;
  #settings;
  #limits;
  #listState;
  #settingsState;

  /**
   * `list`: the kept entries ([id, text, active]), or null for none kept (then `listState` may
   * be 'unreadable'); `settings`: the kept settings object or null (`settingsState` likewise).
   */
  constructor({
    list = null,
    settings = null,
    limits = LIMITS,
    listState,
    settingsState,
    setAside = false,
  } = {}) {
    this.#list = list === null ? null : list.map((entry) => [...entry]);
    this.#settings = settings;
    this.#limits = limits;
    this.#listState = listState ?? (list === null ? 'none' : 'kept');
    this.#settingsState = settingsState ?? (settings === null ? 'none' : 'kept');
    this.setAside = setAside;
  }

  list() {
    return this.#list === null ? null : this.#list.map((entry) => [...entry]);
  }

  texts() {
    return this.#list?.map(([, text, active]) => [text, active]) ?? null;
  }

  settings() {
    return this.#settings;
  }

  /** The room what is kept takes, as `capacity` counts it. */
  size() {
    return this.#size(this.#list, this.#settings);
  }

  answerIn(session) {
    session.answer('kept_data.open', () => this.#open());
    session.answer('kept_data.adopt_list', (args) => this.#adopt(args));
    session.answer('kept_data.change_list', (args) => this.#change(args));
    session.answer('kept_data.write_settings', (args) => this.#writeSettings(args));
  }

  #open() {
    const list =
      this.#listState === 'kept'
        ? { state: 'kept', entries: this.list(), setAside: this.setAside }
        : this.#listState === 'unreadable'
          ? { state: 'unreadable', setAside: true }
          : { state: 'none' };
    const settings =
      this.#settingsState === 'kept'
        ? { state: 'kept', value: this.#settings }
        : this.#settingsState === 'unreadable'
          ? { state: 'unreadable', setAside: true }
          : { state: 'none' };
    return { limits: this.#limits, list, settings };
  }

  // The room the kept data would take with this list and these settings.
  #size(list, settings) {
    return JSON.stringify(list ?? []).length + JSON.stringify(settings ?? {}).length;
  }

  #fits(list, settings) {
    return this.capacity === null || this.#size(list, settings) <= this.capacity;
  }

  #adopt({ entries }) {
    if (!Array.isArray(entries) || !entries.every(isEntry))
      throw new Error('argument `entries` is not a list of entries');
    if (this.#list !== null) return refused('already-kept');
    if (!this.#fits(entries, this.#settings)) return refused(this.refuseWith);
    this.#list = entries.map((entry) => [...entry]);
    this.#listState = 'kept';
    return KEPT;
  }

  #change({ change }) {
    if (this.#list === null) throw new Error('no list is kept');
    const next = this.#applied(change);
    const outcome = this.#fits(next, this.#settings) ? KEPT : refused(this.refuseWith);
    this.changes.push({ change, outcome: outcome.outcome });
    if (outcome === KEPT) this.#list = next;
    return outcome;
  }

  // The list the change would leave; a change of no known form fails the call, as natively.
  #applied(change) {
    const list = this.#list.map((entry) => [...entry]);
    const find = (id) => {
      const entry = list.find(([entryId]) => entryId === id);
      if (!entry) throw new Error(`no entry ${id}`);
      return entry;
    };
    if (Array.isArray(change?.add) && change.add.every(isEntry))
      return [...list, ...change.add.map((entry) => [...entry])];
    if (typeof change?.edit === 'string' && typeof change.text === 'string') {
      find(change.edit)[1] = change.text;
      return list;
    }
    if (typeof change?.switch === 'string' && typeof change.active === 'boolean') {
      find(change.switch)[2] = change.active;
      return list;
    }
    if (typeof change?.remove === 'string') {
      find(change.remove);
      return list.filter(([id]) => id !== change.remove);
    }
    throw new Error(`not a change: ${JSON.stringify(change)}`);
  }

  #writeSettings({ settings }) {
    if (settings === null || typeof settings !== 'object' || Array.isArray(settings)) {
      throw new Error('argument `settings` must be an object');
    }
    if (!this.#fits(this.#list, settings)) return refused(this.refuseWith);
    this.#settings = settings;
    this.#settingsState = 'kept';
    return KEPT;
  }
}
