// The native `kept_data` service as the page tests play it: the lists and the settings held
// here, in memory, answering the four commands with the shapes the native side answers them with
// (services/kept_data/kept_data_service.hpp, kept_list.hpp). A test may make it refuse:
// `capacity` is the room of a small disk, in bytes of what is kept (the lists and the settings
// as JSON); a change that would need more is refused as the native side refuses on a full disk,
// and not kept.
//
//   const kept = new KeptDataStandIn({ list: [['a', 'Un', true]], settings: {…}, limits });
//   const kept = new KeptDataStandIn({ lists: [{ id, name, active, entries }, …] });
//   kept.answerIn(session);
//   kept.list()            → the first list's entries ([id, text, active], …), or null when no
//                            list is kept
//   kept.texts()           → the first list's [[text, active], …]
//   kept.lists()           → every list as kept, or null
//   kept.settings()        → the kept settings object, or null
//   kept.size()            → the room what is kept takes, in bytes
//   kept.capacity = 2000;  kept.refuseWith = 'read-only';   (null: take everything)

export const LIMITS = Object.freeze({ messages: 100000, bytes: 16 * 1024 * 1024, lists: 100 });

/** The name of the first list, as a list kept by an earlier version is read. */
export const FIRST_LIST = 'Mes affirmations';

const KEPT = Object.freeze({ outcome: 'kept' });

function refused(reason) {
  return { outcome: 'refused', reason };
}

const IMAGE_NAME = /^[0-9a-f]{64}\.(png|jpg|webp)$/;

function isPicture(value) {
  return (
    value !== null &&
    typeof value === 'object' &&
    Object.keys(value).length === 3 &&
    typeof value.image === 'string' &&
    IMAGE_NAME.test(value.image) &&
    [value.width, value.height].every((side) => Number.isInteger(side) && side >= 1 && side <= 8192)
  );
}

function isEntry(value) {
  return (
    Array.isArray(value) &&
    value.length === 3 &&
    typeof value[0] === 'string' &&
    value[0] !== '' &&
    (typeof value[1] === 'string' || isPicture(value[1])) &&
    typeof value[2] === 'boolean'
  );
}

function isList(value) {
  return (
    value !== null &&
    typeof value === 'object' &&
    typeof value.id === 'string' &&
    value.id !== '' &&
    typeof value.name === 'string' &&
    typeof value.active === 'boolean' &&
    Array.isArray(value.entries) &&
    value.entries.every(isEntry)
  );
}

const copyLists = (lists) =>
  lists.map((list) => ({ ...list, entries: list.entries.map((entry) => structuredClone(entry)) }));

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
    lists = null,
    settings = null,
    limits = LIMITS,
    listState,
    settingsState,
    setAside = false,
  } = {}) {
    if (lists === null && list !== null) {
      lists = [{ id: 'first', name: FIRST_LIST, active: true, entries: list }];
    }
    this.#list = lists === null ? null : copyLists(lists);
    this.#settings = settings;
    this.#limits = limits;
    this.#listState = listState ?? (lists === null ? 'none' : 'kept');
    this.#settingsState = settingsState ?? (settings === null ? 'none' : 'kept');
    this.setAside = setAside;
  }

  list() {
    return this.#list === null ? null : (copyLists(this.#list)[0]?.entries ?? []);
  }

  texts() {
    return this.list()?.map(([, text, active]) => [text, active]) ?? null;
  }

  lists() {
    return this.#list === null ? null : copyLists(this.#list);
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
        ? { state: 'kept', lists: this.lists(), setAside: this.setAside }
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

  #adopt({ lists }) {
    if (!Array.isArray(lists) || !lists.every(isList))
      throw new Error('argument `lists` is not a list of lists');
    if (this.#list !== null) return refused('already-kept');
    if (!this.#fits(lists, this.#settings)) return refused(this.refuseWith);
    this.#list = copyLists(lists);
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

  // The lists the change would leave; a change of no known form, or one that does not fit the
  // lists (which the native side would leave out at its next start), fails the call.
  #applied(change) {
    const lists = copyLists(this.#list);
    const findList = (id) => {
      const list = lists.find((one) => one.id === id);
      if (!list) throw new Error(`no list ${id}`);
      return list;
    };
    const find = (id) => {
      for (const list of lists) {
        const entry = list.entries.find(([entryId]) => entryId === id);
        if (entry) return { list, entry };
      }
      throw new Error(`no entry ${id}`);
    };
    if (Array.isArray(change?.add) && change.add.every(isEntry)) {
      const list = change.list === undefined ? lists[0] : findList(change.list);
      list.entries.push(...change.add.map((entry) => structuredClone(entry)));
      return lists;
    }
    if (typeof change?.edit === 'string' && typeof change.text === 'string') {
      const { entry } = find(change.edit);
      if (typeof entry[1] !== 'string') throw new Error('a picture has no text');
      entry[1] = change.text;
      return lists;
    }
    if (typeof change?.switch === 'string' && typeof change.active === 'boolean') {
      find(change.switch).entry[2] = change.active;
      return lists;
    }
    if (typeof change?.remove === 'string') {
      const { list, entry } = find(change.remove);
      list.entries.splice(list.entries.indexOf(entry), 1);
      return lists;
    }
    if (typeof change?.newList === 'string' && typeof change.name === 'string') {
      if (lists.some((list) => list.id === change.newList)) throw new Error('a list id twice');
      lists.push({ id: change.newList, name: change.name, active: change.active, entries: [] });
      return lists;
    }
    if (typeof change?.renameList === 'string' && typeof change.name === 'string') {
      findList(change.renameList).name = change.name;
      return lists;
    }
    if (typeof change?.switchList === 'string' && typeof change.active === 'boolean') {
      findList(change.switchList).active = change.active;
      return lists;
    }
    if (typeof change?.removeList === 'string') {
      findList(change.removeList);
      return lists.filter((list) => list.id !== change.removeList);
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
