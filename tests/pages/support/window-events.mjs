// The shell's window-event channel, played on the Node side: listeners
// registered per window, events sent to one window label (by a page) or to all
// (by the test, as the shell's own sends to each window), each
// delivery handed to the page as `{"callback":<id>,"data":{event,id,payload}}`.

function requireString(command, args, field) {
  if (typeof args?.[field] !== 'string') throw new Error(`${command}: "${field}" must be a string`);
  return args[field];
}

export class WindowEvents {
  #listeners = [];
  #nextId = 1;
  #windows;
  #onDelivered;

  /**
   * `windows()` lists the open window handles (each with `label`, `documentId`,
   * `deliver(messageJson, documentId)` resolving to whether the page ran a
   * handler); `onDelivered(window, record)` hears each delivery.
   */
  constructor({ windows, onDelivered }) {
    this.#windows = windows;
    this.#onDelivered = onDelivered;
  }

  /** Handles one event command from `window`; returns its answer or throws the error text. */
  async handle(window, command, args) {
    switch (command) {
      case 'event.listen':
        return this.#listen(window, args);
      case 'event.emit_to':
        await this.send(
          requireString(command, args, 'target'),
          requireString(command, args, 'event'),
          args.payload ?? null,
        );
        return null;
      default:
        throw new Error(`unknown command: ${command}`);
    }
  }

  /** Event names listened to by `window`'s current document. */
  listenedBy(window) {
    return this.#listeners
      .filter((entry) => entry.window === window && entry.documentId === window.documentId)
      .map((entry) => entry.event);
  }

  /** Drops every listener of `window` that belongs to another document than its current one. */
  forgetOldDocuments(window) {
    this.#listeners = this.#listeners.filter(
      (entry) => entry.window !== window || entry.documentId === window.documentId,
    );
  }

  /** Drops every listener of `window`. */
  forget(window) {
    this.#listeners = this.#listeners.filter((entry) => entry.window !== window);
  }

  /**
   * Delivers `event` to the listeners of the windows labelled `target`
   * (every window when `target` is null), in registration order, and waits for
   * each page to have run its handler.
   */
  async send(target, event, payload) {
    const open = new Set(this.#windows());
    const chosen = this.#listeners.filter(
      (entry) =>
        entry.event === event &&
        open.has(entry.window) &&
        entry.documentId === entry.window.documentId &&
        (target === null || entry.window.label === target),
    );
    for (const entry of chosen) {
      const data = { event, id: entry.id, payload };
      const message = JSON.stringify({ callback: entry.callback, data });
      const delivered = await entry.window.deliver(message, entry.documentId);
      if (delivered) this.#onDelivered(entry.window, data);
    }
  }

  #listen(window, args) {
    const event = requireString('event.listen', args, 'event');
    if (!Number.isInteger(args.callback))
      throw new Error('event.listen: "callback" must be an integer');
    const id = this.#nextId++;
    this.#listeners.push({
      window,
      documentId: window.documentId,
      event,
      id,
      callback: args.callback,
    });
    return id;
  }
}
