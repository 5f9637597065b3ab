// Injected by the native shell at document start into our own top-level pages.
// Called with this process's token; every command call carries it, so a frame
// or a page that was not given the bridge cannot call native operations.
(function installBridge(token) {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__VELUMETRA__')) return;
  const handler = window.webkit.messageHandlers.velumetra;
  const callbacks = new Map();
  let nextCallback = 1;

  function invoke(command, args) {
    let message;
    try {
      message = JSON.stringify({ token, command, args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(new Error(`arguments of ${command} are not JSON: ${error.message}`));
    }
    return handler.postMessage(message).then(
      (answer) => JSON.parse(answer),
      (error) => {
        throw error instanceof Error ? error : new Error(String(error));
      },
    );
  }

  function callback(fn) {
    if (typeof fn !== 'function') throw new TypeError('callback expects a function');
    const id = nextCallback++;
    callbacks.set(id, fn);
    return id;
  }

  function uncallback(id) {
    callbacks.delete(id);
  }

  function deliver(messageJson) {
    const message = JSON.parse(messageJson);
    const fn = callbacks.get(message.callback);
    if (!fn) return;
    try {
      fn(message.data);
    } catch (error) {
      console.error(error);
    }
  }

  Object.defineProperty(window, '__VELUMETRA__', {
    value: Object.freeze({ invoke, callback, uncallback, deliver }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
});
