// Injected by the native shell at document start into our own top-level pages.
// Called with this process's token; every command call carries it, so a frame
// or a page that was not given the bridge cannot call native operations.
//
// Page script runs after this and may replace any global it likes. Everything the
// bridge relies on is therefore copied here, before any page script exists, and
// the token is turned into JSON text once, now: no function a page can replace
// (JSON.stringify, postMessage, a toJSON on a prototype) ever sees it.
(function installBridge(token) {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__VELUMETRA__')) return;
  const apply = Reflect.apply;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const then = Promise.prototype.then;
  const reject = Promise.reject.bind(Promise);
  const handler = window.webkit.messageHandlers.velumetra;
  const postMessage = handler.postMessage;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const tokenJson = stringify(token);
  const callbacks = new Map();
  let nextCallback = 1;

  function invoke(command, args) {
    let message;
    try {
      const argsJson = stringify(args === undefined ? {} : args);
      if (argsJson === undefined) throw new TypeError('they are not a JSON value');
      message = `{"token":${tokenJson},"command":${stringify(String(command))},"args":${argsJson}}`;
    } catch (error) {
      return reject(new Error(`arguments of ${command} are not JSON: ${error.message}`));
    }
    return apply(then, apply(postMessage, handler, [message]), [
      (answer) => parse(answer),
      (error) => {
        throw error instanceof Error ? error : new Error(String(error));
      },
    ]);
  }

  function callback(fn) {
    if (typeof fn !== 'function') throw new TypeError('callback expects a function');
    const id = nextCallback++;
    apply(mapSet, callbacks, [id, fn]);
    return id;
  }

  function uncallback(id) {
    apply(mapDelete, callbacks, [id]);
  }

  function deliver(messageJson) {
    const message = parse(messageJson);
    const fn = apply(mapGet, callbacks, [message.callback]);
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
