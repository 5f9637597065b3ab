// Page side of the shell: native command calls and window events.
//
// The native side injects a bridge object, `window.__VELUMETRA__`, into each of
// our own top-level documents before any page script runs. It offers:
//   invoke(command, args)  → Promise of the command's JSON answer (rejects with an Error)
//   callback(fn)           → numeric id the native side may later fire with one value
//   uncallback(id)         → forgets a callback
// A `Channel` passed in a call's arguments lets the native command send
// messages back while the call runs (progress, say), before its one answer.
// Everything in and out is JSON; the bridge never evaluates text it receives.
import { COMMANDS } from './protocol.js';

function bridge() {
  const shell = window.__VELUMETRA__;
  if (!shell) throw new Error('the native shell bridge is not present in this page');
  return shell;
}

/** Calls a native command; resolves with its answer or rejects with an Error. */
export function invoke(command, args = {}) {
  try {
    return bridge().invoke(command, args);
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * A way for a native command to talk back while it runs. Pass it in the
 * arguments of `invoke`; each message the command sends is given to
 * `onmessage`, in the order sent, all before the call's answer. With no
 * handler, messages are received and dropped.
 */
export class Channel {
  #id;
  #next = 0;
  #early = new Map();

  constructor(onmessage = null) {
    this.onmessage = onmessage;
    this.#id = bridge().callback((envelope) => this.#receive(envelope));
  }

  get id() {
    return this.#id;
  }

  // The form the native side reads from the arguments.
  toJSON() {
    return { __channel: this.#id };
  }

  // Deliveries carry their position, so a message overtaken on its way still
  // reaches the handler in its turn.
  #receive({ index, message }) {
    this.#early.set(index, message);
    while (this.#early.has(this.#next)) {
      const next = this.#early.get(this.#next);
      this.#early.delete(this.#next);
      this.#next += 1;
      if (typeof this.onmessage !== 'function') continue;
      try {
        this.onmessage(next);
      } catch (error) {
        console.error(error);
      }
    }
  }
}

/**
 * Listens to an event addressed to this window, for as long as this document lives (a reload
 * takes its listeners with it). The handler receives `{ event, id, payload }`. Resolves once
 * the shell listens.
 */
export async function listen(event, handler) {
  const shell = bridge();
  const callback = shell.callback((record) => handler(record));
  try {
    await invoke(COMMANDS.eventListen, { event, callback });
  } catch (error) {
    shell.uncallback(callback);
    throw error;
  }
}

/** Sends an event to the listeners of the windows labelled `target`. */
export function emitTo(target, event, payload = null) {
  return invoke(COMMANDS.eventEmitTo, { target, event, payload });
}
