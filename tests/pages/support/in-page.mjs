// What the harness puts into every document before the page's own scripts run.
// This function is serialised into the page: it may use nothing from this
// module's scope.
//
// - `window.__VELUMETRA__`: the same bridge the native shell injects. Each call
//   goes to the Node side as JSON text through the `hostBinding` function and
//   comes back as JSON text; the stand-in never evaluates what it receives.
// - `Math.random`: a seeded generator, with a queue of scripted values that
//   are handed out first, and a log of every value drawn.
// - `window.__velumetraTest`: test-only helpers (random control, element
//   recorders) that the harness reaches through `page.evaluate`.
export function installPageStandIn({ seed, hostBinding }) {
  if (window.__VELUMETRA__) return;

  const documentId = Array.from(crypto.getRandomValues(new Uint32Array(2))).join('-');
  const callbacks = new Map();
  let nextCallback = 1;

  function rethrowLater(error) {
    // Reported as an uncaught page error, as a failing handler is in the shell.
    queueMicrotask(() => {
      throw error;
    });
  }

  const bridge = {
    invoke(command, args) {
      const host = window[hostBinding];
      let request;
      try {
        request = JSON.stringify({ command, args });
      } catch (error) {
        return Promise.reject(error);
      }
      return host(documentId, request).then((answerJson) => {
        const answer = JSON.parse(answerJson);
        if (Object.hasOwn(answer, 'error')) throw new Error(answer.error);
        return answer.value;
      });
    },
    callback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    uncallback(id) {
      callbacks.delete(id);
    },
    deliver(messageJson) {
      const message = JSON.parse(messageJson);
      const fn = callbacks.get(message.callback);
      if (!fn) return false;
      try {
        const result = fn(message.data);
        if (result && typeof result.then === 'function') result.then(undefined, rethrowLater);
      } catch (error) {
        rethrowLater(error);
      }
      return true;
    },
  };
  Object.defineProperty(window, '__VELUMETRA__', { value: Object.freeze(bridge) });

  // mulberry32: small, fast, good enough to spread test draws.
  let state = seed >>> 0;
  function seeded() {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }
  const queued = [];
  const drawn = [];
  Math.random = function random() {
    const value = queued.length > 0 ? queued.shift() : seeded();
    drawn.push(value);
    return value;
  };

  const recorders = new Map();
  function snapshot(element) {
    const style = {};
    for (const name of element.style) style[name] = element.style.getPropertyValue(name);
    return {
      t: performance.now(),
      text: element.textContent,
      cssText: element.style.cssText,
      style,
    };
  }

  Object.defineProperty(window, '__velumetraTest', {
    value: Object.freeze({
      documentId,
      queueRandom(values) {
        queued.push(...values);
      },
      randomDraws() {
        return drawn.slice();
      },
      pendingRandom() {
        return queued.length;
      },
      record(selector) {
        const element = document.querySelector(selector);
        if (!element) throw new Error(`no element matches ${selector}`);
        const log = [];
        new MutationObserver(() => log.push(snapshot(element))).observe(element, {
          attributes: true,
          childList: true,
          characterData: true,
          subtree: true,
        });
        recorders.set(selector, log);
      },
      recorded(selector) {
        const log = recorders.get(selector);
        if (!log) throw new Error(`nothing records ${selector}`);
        return log.slice();
      },
    }),
  });
}
