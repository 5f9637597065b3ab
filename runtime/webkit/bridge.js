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
  const NativePromise = Promise;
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
  // Calls waiting for their value, by the key the shell answers under. The keys of this document
  // start with a random part: an answer the shell sends after the page has changed, to a call of
  // the document before, resolves nothing here.
  const pending = new Map();
  const keyStart = Array.from(crypto.getRandomValues(new Uint32Array(2)), (n) =>
    n.toString(16),
  ).join('');
  let nextCall = 1;

  function invoke(command, args) {
    let message;
    try {
      const argsJson = stringify(args === undefined ? {} : args);
      if (argsJson === undefined) throw new TypeError('they are not a JSON value');
      message = `{"token":${tokenJson},"command":${stringify(String(command))},"args":${argsJson}}`;
    } catch (error) {
      return reject(new Error(`arguments of ${command} are not JSON: ${error.message}`));
    }
    // A refusal comes back as the message's own reply; a value comes through answer(), the
    // reply then settling with nothing.
    const key = `${keyStart}-${nextCall++}`;
    let settle;
    let refuse;
    const answered = new NativePromise((resolve, rejectCall) => {
      settle = resolve;
      refuse = rejectCall;
    });
    apply(mapSet, pending, [key, settle]);
    apply(then, apply(postMessage, handler, [{ call: message, answer: key }]), [
      undefined,
      (error) => {
        apply(mapDelete, pending, [key]);
        refuse(error instanceof Error ? error : new Error(String(error)));
      },
    ]);
    return apply(then, answered, [(answerJson) => parse(answerJson)]);
  }

  function answer(key, answerJson) {
    const settle = apply(mapGet, pending, [key]);
    if (!settle) return;
    apply(mapDelete, pending, [key]);
    settle(answerJson);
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
    value: Object.freeze({ invoke, answer, callback, uncallback, deliver }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
});
