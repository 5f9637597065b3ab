// What the harness puts into every document before the page's own scripts run.
// This function is serialised into the page: it may use nothing from this
// module's scope.
//
// - `window.webkit.messageHandlers.velumetra`: the one thing Chromium lacks,
//   the script message handler the shell's bridge posts its calls to. As the
//   shell does, `postMessage({ call, answer })` hands a value to the bridge's
//   `answer(key, json)` and then settles with nothing, or rejects with the
//   error's message; the call's text goes to the Node side through the
//   `hostBinding` function. The shell's real bridge is installed after
//   this, so the envelope, errors and deliveries under test are its own.
// - `Math.random`: a seeded generator, with a queue of scripted values that
//   are handed out first, and a log of every value drawn.
// - `window.__velumetraTest`: test-only helpers (random control, element
//   recorders) that the harness reaches through `page.evaluate`.
export function installPageStandIn({ seed, hostBinding }) {
  if (window.__velumetraTest) return;

  const documentId = Array.from(crypto.getRandomValues(new Uint32Array(2))).join('-');
  // Answers that have reached this document: the Node side records an answer before it is on its
  // way here, so a wait for the page to settle compares the two.
  let answersReceived = 0;
  const handler = {
    postMessage({ call, answer: key }) {
      return window[hostBinding](documentId, String(call)).then((answerJson) => {
        answersReceived += 1;
        const answer = JSON.parse(answerJson);
        if (Object.hasOwn(answer, 'error')) throw answer.error;
        window.__VELUMETRA__.answer(key, answer.text);
      });
    },
  };
  const messageHandlers = Object.freeze({ velumetra: Object.freeze(handler) });
  Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers }) });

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
      answersReceived() {
        return answersReceived;
      },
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
