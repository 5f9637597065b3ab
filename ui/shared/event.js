// Page side of the shell: native command calls and window events.
//
// The native side injects a bridge object, `window.__VELUMETRA__`, into each of
// our own top-level documents before any page script runs. It offers:
//   invoke(command, args)  → Promise of the command's JSON answer (rejects with an Error)
//   callback(fn)           → numeric id the native side may later fire with one value
//   uncallback(id)         → forgets a callback
// Everything in and out is JSON; the bridge never evaluates text it receives.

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
 * Listens to an event addressed to this window (or to every window).
 * The handler receives `{ event, id, payload }`. Resolves with a function that stops listening.
 */
export async function listen(event, handler) {
  const shell = bridge();
  const callback = shell.callback((record) => handler(record));
  let id;
  try {
    id = await invoke('event.listen', { event, callback });
  } catch (error) {
    shell.uncallback(callback);
    throw error;
  }
  return () => unlisten(event, id, callback);
}

/** Stops a listener registered by `listen`. */
export async function unlisten(event, id, callback) {
  await invoke('event.unlisten', { event, id });
  if (callback !== undefined) bridge().uncallback(callback);
}

/** Sends an event to the listeners of every window. */
export function emit(event, payload = null) {
  return invoke('event.emit', { event, payload });
}

/** Sends an event to the listeners of the windows labelled `target`. */
export function emitTo(target, event, payload = null) {
  return invoke('event.emit_to', { target, event, payload });
}
