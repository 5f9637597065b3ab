// The control window's look where it carries a decision: the tokens, the switch
// geometry, the one-line messages, the hidden actions, the fixed frame around the
// scrolling list, keyboard focus marks and the display faces served by the page
// itself. Measured in Chromium at the window's own size, after every animation
// and transition has run out.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { controlPagesForThisFile, storedList } from './control-page.mjs';

const viewport = { width: 500, height: 780 };

const pages = controlPagesForThisFile();

/** Opens the control page at the window's size; `texts` (every other one active) replaces the stored list. */
async function openControl(texts) {
  const stored = texts ? storedList(texts.map((text, index) => [text, index % 2 === 0])) : undefined;
  const control = await pages.open({ stored, viewport });
  await control.page.evaluate(() => document.fonts.ready);
  await settle(control.page);
  return control;
}

/** Waits until no animation or transition is running anywhere in the document. */
async function settle(page) {
  await page.evaluate(async () => {
    for (let round = 0; round < 20; round += 1) {
      document.body.getBoundingClientRect();
      const running = document.getAnimations().filter((animation) => animation.playState === 'running');
      if (running.length === 0) return;
      await Promise.allSettled(running.map((animation) => animation.finished));
      await new Promise((done) => requestAnimationFrame(done));
    }
    throw new Error('animations never settled');
  });
}

async function showSettings(page) {
  await page.click('#to-settings');
  await settle(page);
}

function computed(page, selector, properties, pseudo = null) {
  return page.evaluate(
    ([target, names, pseudoElement]) => {
      const element = document.querySelector(target);
      if (!element) throw new Error(`no element matches ${target}`);
      const style = getComputedStyle(element, pseudoElement);
      return Object.fromEntries(names.map((name) => [name, style.getPropertyValue(name)]));
    },
    [selector, properties, pseudo],
  );
}

function rect(page, selector) {
  return page.evaluate((target) => {
    const { left, top, right, bottom, width, height } = document.querySelector(target).getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  }, selector);
}

// Numbers in computed values rounded to two places: the build may write 13 % alpha as
// the hex byte 0x21 (0.1294), which paints the same.
function roundNumbers(text) {
  return text.replace(/-?\d*\.\d+/g, (number) => String(Number(Number(number).toFixed(2))));
}

function assertNear(actual, expected, what, tolerance = 0.05) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected}`);
}

describe('design tokens', () => {
  // Token → the property that shows it, and the value it must resolve to there.
  const tokens = {
    '--bg': ['color', '#0d0c0a'],
    '--surface': ['color', '#16140f'],
    '--surface-2': ['color', '#1c1a14'],
    '--surface-3': ['color', '#24211a'],
    '--line': ['color', '#2a271f'],
    '--line-2': ['color', '#37332a'],
    '--text': ['color', '#f5f2ea'],
    '--text-2': ['color', '#bcb4a4'],
    '--text-3': ['color', '#8a8271'],
    '--text-4': ['color', '#5f584a'],
    '--accent': ['color', '#cba876'],
    '--accent-2': ['color', '#e6cfa4'],
    '--accent-ink': ['color', '#1c1405'],
    '--accent-tint': ['color', 'rgba(203, 168, 118, .13)'],
    '--accent-line': ['color', 'rgba(203, 168, 118, .42)'],
    '--good': ['color', '#4ec98a'],
    '--good-tint': ['color', 'rgba(78, 201, 138, .16)'],
    '--danger': ['color', '#ec6a60'],
    '--danger-tint': ['color', 'rgba(236, 106, 96, .13)'],
    '--font-display': ['font-family', '"Fraunces", "Iowan Old Style", Georgia, serif'],
    '--font-ui': ['font-family', '-apple-system, BlinkMacSystemFont, "Segoe UI", "Helvetica Neue", sans-serif'],
    '--font-mono': ['font-family', 'ui-monospace, SFMono-Regular, "SF Mono", Menlo, Consolas, monospace'],
    '--r-xs': ['border-top-left-radius', '5px'],
    '--r-sm': ['border-top-left-radius', '7px'],
    '--r': ['border-top-left-radius', '10px'],
    '--pill': ['border-top-left-radius', '999px'],
    '--shadow': ['box-shadow', '0 8px 24px rgba(0, 0, 0, .45)'],
    '--ring': ['box-shadow', '0 0 0 2.5px rgba(203, 168, 118, .13)'],
  };

  test('every token is declared once, on the root element, and nowhere else', async () => {
    const { page } = await openControl();
    const declarations = await page.evaluate(() => {
      const found = [];
      const visit = (rules) => {
        for (const rule of rules) {
          if (rule.cssRules) visit(rule.cssRules);
          if (!rule.style) continue;
          for (const name of rule.style) {
            // The minifier adds its own pair for `color-scheme`; they are not ours.
            if (name.startsWith('--') && !name.startsWith('--lightningcss-')) found.push([rule.selectorText ?? rule.cssText.slice(0, 30), name]);
          }
        }
      };
      for (const sheet of document.styleSheets) visit(sheet.cssRules);
      return found;
    });
    assert.ok(declarations.every(([selector]) => selector === ':root'), JSON.stringify(declarations));
    const names = declarations.map(([, name]) => name);
    assert.deepEqual([...names].sort(), Object.keys(tokens).sort());
  });

  test('the tokens resolve to the palette, radii, shadows and type stacks', async () => {
    const { page } = await openControl();
    const resolved = await page.evaluate((table) => {
      const probe = document.createElement('div');
      document.body.append(probe);
      const out = {};
      for (const [token, [property, literal]] of Object.entries(table)) {
        probe.style.setProperty(property, `var(${token})`);
        const viaToken = getComputedStyle(probe).getPropertyValue(property);
        probe.style.setProperty(property, literal);
        out[token] = [viaToken, getComputedStyle(probe).getPropertyValue(property)];
        probe.removeAttribute('style');
      }
      probe.remove();
      return out;
    }, tokens);
    for (const [token, [viaToken, viaLiteral]] of Object.entries(resolved)) {
      assert.equal(roundNumbers(viaToken), roundNumbers(viaLiteral), token);
    }
  });

  test('the body paints the window with the tokens and never scrolls', async () => {
    const { page } = await openControl();
    const body = await computed(page, 'body', ['background-color', 'color', 'overflow-y', 'font-family']);
    assert.deepEqual(body, {
      'background-color': 'rgb(13, 12, 10)',
      color: 'rgb(245, 242, 234)',
      'overflow-y': 'hidden',
      'font-family': '-apple-system, BlinkMacSystemFont, "Segoe UI", "Helvetica Neue", sans-serif',
    });
  });
});

describe('switches', () => {
  const switches = [
    { selector: '#power', view: 'messages', track: [44, 25], knob: 19 },
    { selector: '#autostart', view: 'settings', track: [38, 22], knob: 16 },
    { selector: '#resume-at-launch', view: 'settings', track: [38, 22], knob: 16 },
    { selector: '#test-mode', view: 'settings', track: [38, 22], knob: 16 },
    { selector: '#pause-full-screen', view: 'settings', track: [38, 22], knob: 16 },
  ];

  async function geometry(page, selector) {
    return page.evaluate((target) => {
      const track = document.querySelector(`${target} .switch-track`);
      const knob = document.querySelector(`${target} .switch-knob`);
      const t = track.getBoundingClientRect();
      const k = knob.getBoundingClientRect();
      const inner = {
        left: t.left + track.clientLeft,
        top: t.top + track.clientTop,
        right: t.left + track.clientLeft + track.clientWidth,
        bottom: t.top + track.clientTop + track.clientHeight,
      };
      return {
        track: [t.width, t.height],
        knob: [k.width, k.height],
        gaps: { left: k.left - inner.left, top: k.top - inner.top, right: inner.right - k.right, bottom: inner.bottom - k.bottom },
        trackColour: getComputedStyle(track).backgroundColor,
        knobColour: getComputedStyle(knob).backgroundColor,
      };
    }, selector);
  }

  for (const { selector, view, track, knob } of switches) {
    test(`${selector}: the knob keeps 2px from the track's inner edges, off and on`, async () => {
      const { page } = await openControl();
      if (view === 'settings') await showSettings(page);
      for (const checked of ['false', 'true']) {
        await page.evaluate(([target, value]) => document.querySelector(target).setAttribute('aria-checked', value), [
          selector,
          checked,
        ]);
        await settle(page);
        const measured = await geometry(page, selector);
        const state = `${selector} aria-checked=${checked}`;
        assert.deepEqual(measured.track, track, `${state}: track size`);
        assert.deepEqual(measured.knob, [knob, knob], `${state}: knob size`);
        assertNear(measured.gaps.top, 2, `${state}: top gap`);
        assertNear(measured.gaps.bottom, 2, `${state}: bottom gap`);
        if (checked === 'true') {
          assertNear(measured.gaps.right, 2, `${state}: right gap`);
          assert.equal(measured.trackColour, 'rgb(203, 168, 118)', `${state}: track`);
          assert.equal(measured.knobColour, 'rgb(28, 20, 5)', `${state}: knob`);
        } else {
          assertNear(measured.gaps.left, 2, `${state}: left gap`);
          assert.equal(measured.trackColour, 'rgb(36, 33, 26)', `${state}: track`);
          assert.equal(measured.knobColour, 'rgb(188, 180, 164)', `${state}: knob`);
        }
      }
    });
  }

  test('the knob travels with a slight overshoot', async () => {
    const { page } = await openControl();
    const knob = await computed(page, '#power .switch-knob', ['transition-property', 'transition-timing-function', 'transition-duration']);
    const properties = knob['transition-property'].split(', ');
    const easings = knob['transition-timing-function'].split(/,\s*(?![^()]*\))/);
    const moving = properties.indexOf('transform');
    assert.notEqual(moving, -1, 'the knob transitions its transform');
    assert.equal(easings[moving], 'cubic-bezier(0.34, 1.56, 0.64, 1)');
    assert.equal(knob['transition-duration'].split(', ')[moving], '0.22s');
  });

  test('keyboard focus rings the track; a mouse click does not', async () => {
    const { page } = await openControl();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'power');
    await settle(page);
    const ring = (await computed(page, '#power .switch-track', ['box-shadow']))['box-shadow'];
    assert.equal(roundNumbers(ring), 'rgba(203, 168, 118, 0.13) 0px 0px 0px 2.5px');
    assert.equal((await computed(page, '#power', ['outline-style']))['outline-style'], 'none');

    // Focus that a pointer gives, from a state with nothing focused, shows no ring.
    await page.evaluate(() => document.activeElement.blur());
    await page.click('#power');
    await settle(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'power');
    assert.equal((await computed(page, '#power .switch-track', ['box-shadow']))['box-shadow'], 'none');
  });
});

describe('keyboard', () => {
  // Walks the Tab order of the shown view; for each stop, names it and tells whether a
  // focus mark is painted (on the element, on a switch's track, or on a cell's box).
  async function tabStops(page) {
    const stops = [];
    for (let press = 0; press < 60; press += 1) {
      await page.keyboard.press('Tab');
      await settle(page);
      const stop = await page.evaluate(() => {
        const element = document.activeElement;
        if (!element || element === document.body) return null;
        const painted = (target) => {
          const style = getComputedStyle(target);
          const shadow = style.boxShadow !== 'none' && !/^rgba\(\d+, \d+, \d+, 0\)/.test(style.boxShadow);
          return shadow || style.outlineStyle !== 'none';
        };
        let marked = element;
        if (element.classList.contains('switch')) marked = element.querySelector('.switch-track');
        if (element.type === 'checkbox' || element.type === 'radio') marked = element.nextElementSibling;
        const radio = element.type === 'radio' ? `${element.name}-${element.value}` : '';
        const name = element.classList.contains('msg')
          ? 'msg'
          : element.id || radio || (element.dataset.pos ? `pos-${element.dataset.pos}` : element.className);
        return { name, marked: painted(marked) };
      });
      const repeats = stop && (stop.name.startsWith('act') || stop.name.startsWith('msg'));
      if (!stop || stops.some((seen) => seen.name === stop.name && !repeats)) break;
      stops.push(stop);
    }
    return stops;
  }

  test('every control of the messages view is reached with Tab and shows where the focus is', async () => {
    const { page } = await openControl(['Un', 'Deux']);
    const stops = await tabStops(page);
    assert.deepEqual(
      stops.map((stop) => stop.name),
      [
        'power',
        'to-settings',
        'test-now',
        'add-msg',
        'msg',
        'act edit',
        'act del',
        'msg',
        'act edit',
        'act del',
      ],
    );
    const unmarked = stops.filter((stop) => !stop.marked).map((stop) => stop.name);
    assert.deepEqual(unmarked, [], 'focused without a visible mark');
  });

  test('every control of the settings view is reached with Tab and shows where the focus is', async () => {
    const { page } = await openControl();
    await showSettings(page);
    await page.evaluate(() => document.activeElement.blur());
    const stops = await tabStops(page);
    assert.deepEqual(
      stops.map((stop) => stop.name),
      [
        'to-messages',
        'min-interval',
        'max-interval',
        'duration',
        'pause-full-screen',
        'font-size',
        'color',
        'outline',
        'pos-0',
        'pos-1',
        'pos-2',
        'pos-3',
        'pos-4',
        'pos-5',
        'screens-primary',
        'autostart',
        'resume-at-launch',
        'test-mode',
        'active-hours',
        'active-from',
        'active-until',
      ],
    );
    const unmarked = stops.filter((stop) => !stop.marked).map((stop) => stop.name);
    assert.deepEqual(unmarked, [], 'focused without a visible mark');
  });
});

describe('message list', () => {
  const longText =
    "Je mérite ce qu'il y a de meilleur, aujourd'hui, demain et chaque jour qui suit, " +
    'dans chaque pensée, chaque geste et chaque rencontre de ma vie';

  test('a long message stays on one line, cut with an ellipsis, and the actions keep their width', async () => {
    const { page } = await openControl(['Court', longText]);
    const [short, long] = await page.evaluate(() =>
      [...document.querySelectorAll('.msg')].map((item) => {
        const text = item.querySelector('.msg-text');
        const actions = item.querySelector('.msg-actions');
        const style = getComputedStyle(text);
        return {
          itemHeight: item.getBoundingClientRect().height,
          textHeight: text.getBoundingClientRect().height,
          overflowing: text.scrollWidth > text.clientWidth,
          textOverflow: style.textOverflow,
          clipped: style.overflowX === 'hidden',
          whiteSpace: style.whiteSpace,
          // Layout boxes, not painted ones: the hidden group is drawn shifted by a transform.
          actionsWidth: actions.offsetWidth,
          actionsRight: actions.offsetLeft + actions.offsetWidth,
          itemInnerRight: item.clientWidth - parseFloat(getComputedStyle(item).paddingRight),
        };
      }),
    );
    assert.equal(long.overflowing, true, 'the long text is wider than its box');
    assert.equal(long.textOverflow, 'ellipsis');
    assert.equal(long.clipped, true, 'the rest of the line is cut, not painted over the actions');
    assert.equal(long.whiteSpace, 'nowrap');
    assert.equal(long.textHeight, short.textHeight, 'one line, as tall as a short text');
    assert.equal(long.itemHeight, short.itemHeight);
    assert.equal(long.actionsWidth, short.actionsWidth, 'the actions are not squeezed');
    assert.equal(long.actionsWidth, 29 + 3 + 29);
    assert.ok(long.actionsRight <= long.itemInnerRight, 'the actions stay inside the item');
    assert.equal(short.overflowing, false);
  });

  test('the actions stay hidden until the pointer is over the item or the focus is inside it', async () => {
    const { page } = await openControl(['Un', 'Deux', 'Trois']);
    const shown = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('.msg-actions')].map((actions) => {
          const style = getComputedStyle(actions);
          return style.opacity === '1' && style.transform === 'none' ? 'shown' : style.opacity === '0' ? 'hidden' : 'between';
        }),
      );
    assert.deepEqual(await shown(), ['hidden', 'hidden', 'hidden']);
    const hiddenShift = (await computed(page, '.msg:nth-child(1) .msg-actions', ['transform'])).transform;
    assert.equal(hiddenShift, 'matrix(1, 0, 0, 1, 7, 0)', 'shifted 7px to the right while hidden');

    await page.hover('.msg:nth-child(2) .msg-text');
    await settle(page);
    assert.deepEqual(await shown(), ['hidden', 'shown', 'hidden']);

    await page.mouse.move(250, 775);
    await settle(page);
    assert.deepEqual(await shown(), ['hidden', 'hidden', 'hidden']);

    await page.focus('.msg:nth-child(3) .del');
    await settle(page);
    assert.deepEqual(await shown(), ['hidden', 'hidden', 'shown']);
  });

  test('a separator runs under each item but the last, and hides under the pointer', async () => {
    const { page } = await openControl(['Un', 'Deux', 'Trois']);
    const separator = (n) =>
      computed(page, `.msg:nth-child(${n})`, ['content', 'left', 'right', 'bottom', 'border-bottom', 'opacity'], '::after');
    const first = await separator(1);
    assert.equal(first.left, '14px');
    assert.equal(first.right, '12px');
    assert.equal(first.bottom, '0px');
    assert.equal(first['border-bottom'], '1px solid rgb(42, 39, 31)');
    assert.equal(first.opacity, '1');
    assert.equal((await separator(3)).content, 'none', 'no separator under the last item');

    await page.hover('.msg:nth-child(1)');
    await settle(page);
    assert.equal((await separator(1)).opacity, '0');
  });

  test('with more items than fit, only the list scrolls', async () => {
    const texts = Array.from({ length: 40 }, (_, index) => `Affirmation numéro ${index + 1}`);
    const { page } = await openControl(texts);
    const frame = async () => ({
      header: await rect(page, '#view-messages .topbar'),
      toolbar: await rect(page, '.list-toolbar'),
      foot: await rect(page, '.foot-note'),
      list: await page.evaluate(() => {
        const list = document.getElementById('msg-list');
        return { scrollTop: list.scrollTop, overflows: list.scrollHeight > list.clientHeight };
      }),
      page: await page.evaluate(() => ({
        scrollY: window.scrollY,
        documentHeight: document.scrollingElement.scrollHeight,
      })),
    });

    const before = await frame();
    assert.equal(before.list.overflows, true, 'forty items overflow the list');
    assert.equal(before.page.documentHeight, viewport.height, 'the document is exactly the window');
    assert.equal(before.header.top, 0);
    assert.equal(before.foot.bottom, viewport.height, 'the foot note sits at the bottom of the window');

    const list = await rect(page, '#msg-list');
    await page.mouse.move(250, list.top + 100);
    await page.mouse.wheel(0, 800);
    await page.waitForFunction(() => document.getElementById('msg-list').scrollTop > 0);
    await page.mouse.move(250, before.header.top + 20);
    await page.mouse.wheel(0, 800);
    await page.mouse.move(250, before.foot.top + 5);
    await page.mouse.wheel(0, 800);
    await settle(page);

    const after = await frame();
    assert.ok(after.list.scrollTop > 0, 'the list scrolled');
    assert.equal(after.page.scrollY, 0, 'the page did not');
    assert.deepEqual(after.header, before.header);
    assert.deepEqual(after.toolbar, before.toolbar);
    assert.deepEqual(after.foot, before.foot);
  });
});

describe('display faces', () => {
  const faces = [
    { file: 'fraunces-400.woff2', weight: '400', style: 'normal' },
    { file: 'fraunces-500.woff2', weight: '500', style: 'normal' },
    { file: 'fraunces-600.woff2', weight: '600', style: 'normal' },
    { file: 'fraunces-400-italic.woff2', weight: '400', style: 'italic' },
  ];

  function fontState(page) {
    return page.evaluate(() => ({
      faces: [...document.fonts].map(({ family, weight, style, display, status }) => ({
        family,
        weight,
        style,
        display,
        status,
      })),
      fetched: performance
        .getEntriesByType('resource')
        .filter((entry) => entry.initiatorType === 'css')
        .map((entry) => entry.name)
        .sort(),
    }));
  }

  test('four Fraunces faces, shown with swap, each fetched from the page origin when first used', async () => {
    // An empty list shows the italic text in place of the upright message texts.
    const { session, page } = await openControl([]);
    const atStart = await fontState(page);
    assert.deepEqual(
      atStart.faces.map(({ family, weight, style, display }) => ({ family, weight, style, display })),
      faces.map(({ weight, style }) => ({ family: 'Fraunces', weight, style, display: 'swap' })),
    );
    const origin = new URL(page.url()).origin;
    const fontUrl = (file) => `${origin}/fonts/${file}`;
    // The wordmark (600) and the empty-list text (italic) are on screen; 400 and 500 are not.
    assert.deepEqual(atStart.fetched, [fontUrl('fraunces-400-italic.woff2'), fontUrl('fraunces-600.woff2')]);

    await showSettings(page); // the view title: 500
    await page.click('#to-messages');
    await page.click('#add-msg'); // a message text: 400
    await page.evaluate(() => document.fonts.ready);
    const later = await fontState(page);
    assert.deepEqual(later.fetched, faces.map(({ file }) => fontUrl(file)).sort());
    assert.ok(later.faces.every((face) => face.status === 'loaded'), JSON.stringify(later.faces));
    assert.deepEqual(session.blocked, [], 'nothing was fetched from another origin');
  });

  test('each display text asks for its own face of the display stack', async () => {
    // As Chromium writes the computed list back.
    const displayStack = 'Fraunces, "Iowan Old Style", Georgia, serif';
    const { page } = await openControl([]);
    const texts = [
      ['.wordmark', '600', 'normal'],
      ['.msg-empty', '400', 'italic'],
      ['.view-title', '500', 'normal'],
      ['.modal-title', '600', 'normal'],
    ];
    for (const [selector, weight, style] of texts) {
      const found = await computed(page, selector, ['font-family', 'font-weight', 'font-style']);
      assert.deepEqual(
        found,
        { 'font-family': displayStack, 'font-weight': weight, 'font-style': style },
        selector,
      );
    }
    await page.click('#add-msg');
    const message = await computed(page, '.msg-edit', ['font-family', 'font-weight']);
    assert.equal(message['font-family'], displayStack);
  });
});
