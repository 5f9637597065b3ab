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
async function openControl(texts, { animationSpeed } = {}) {
  const stored = texts
    ? storedList(texts.map((text, index) => [text, index % 2 === 0]))
    : undefined;
  const control = await pages.open({ stored, viewport, animationSpeed });
  await control.page.evaluate(() => document.fonts.ready);
  await settle(control.page);
  return control;
}

/** Waits until no animation or transition is running anywhere in the document. */
async function settle(page) {
  await page.evaluate(async () => {
    for (let round = 0; round < 20; round += 1) {
      document.body.getBoundingClientRect();
      const running = document
        .getAnimations()
        .filter((animation) => animation.playState === 'running');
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
    const { left, top, right, bottom, width, height } = document
      .querySelector(target)
      .getBoundingClientRect();
    return { left, top, right, bottom, width, height };
  }, selector);
}

function assertNear(actual, expected, what, tolerance = 0.05) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected}`);
}

// Relative luminance and contrast ratio as WCAG defines them, from "rgb(a)" texts the engine
// computed; a translucent colour is first laid over what is behind it.
function parseColour(text) {
  const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
  return { r, g, b, a };
}

function over(front, back) {
  const mix = (f, b) => f * front.a + b * (1 - front.a);
  return { r: mix(front.r, back.r), g: mix(front.g, back.g), b: mix(front.b, back.b), a: 1 };
}

function luminance({ r, g, b }) {
  const channel = (value) => {
    const c = value / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

function contrast(one, two) {
  const [high, low] = [luminance(one), luminance(two)].sort((a, b) => b - a);
  return (high + 0.05) / (low + 0.05);
}

/** Every colour the layers can show (translucent ones laid over the ones beneath). */
function paintedBackdrops(layers) {
  let results = [{ r: 13, g: 12, b: 10, a: 1 }]; // the window: nothing behind the body
  for (const layer of [...layers].reverse()) {
    const colours = typeof layer === 'string' ? [layer] : layer.any;
    results = results.flatMap((back) => colours.map((colour) => over(parseColour(colour), back)));
  }
  return results;
}

describe('design tokens', () => {
  const tokenNames = [
    '--bg',
    '--surface',
    '--surface-2',
    '--surface-3',
    '--line',
    '--line-2',
    '--text',
    '--text-2',
    '--text-3',
    '--text-4',
    '--accent',
    '--accent-2',
    '--accent-ink',
    '--accent-tint',
    '--accent-line',
    '--accent-mark',
    '--good',
    '--good-tint',
    '--danger',
    '--danger-tint',
    '--danger-text',
    '--font-display',
    '--font-ui',
    '--font-mono',
    '--r-xs',
    '--r-sm',
    '--r',
    '--pill',
    '--shadow',
    '--ring',
  ];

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
            if (name.startsWith('--') && !name.startsWith('--lightningcss-'))
              found.push([rule.selectorText ?? rule.cssText.slice(0, 30), name]);
          }
        }
      };
      for (const sheet of document.styleSheets) visit(sheet.cssRules);
      return found;
    });
    assert.ok(
      declarations.every(([selector]) => selector === ':root'),
      JSON.stringify(declarations),
    );
    const names = declarations.map(([, name]) => name);
    assert.deepEqual([...names].sort(), [...tokenNames].sort());
  });

  test('the body paints the window with the tokens and never scrolls', async () => {
    const { page } = await openControl();
    const body = await computed(page, 'body', ['background-color', 'color', 'overflow-y']);
    assert.deepEqual(body, {
      'background-color': 'rgb(13, 12, 10)',
      color: 'rgb(245, 242, 234)',
      'overflow-y': 'hidden',
    });
  });
});

describe('contrast', () => {
  // Every element that shows text of its own, with its colour and the colours behind it.
  async function textColours(page) {
    return page.evaluate(() => {
      // The colours painted behind an element, from it outwards, as computed texts; a gradient
      // gives every colour it passes through.
      const backdrops = (element) => {
        const layers = [];
        for (let node = element; node; node = node.parentElement) {
          const style = getComputedStyle(node);
          const gradient = style.backgroundImage.match(/rgba?\([^)]*\)|#[0-9a-f]{3,8}/gi);
          if (gradient) {
            layers.push({ any: gradient });
            break;
          }
          if (!/rgba\(\d+, \d+, \d+, 0\)/.test(style.backgroundColor))
            layers.push(style.backgroundColor);
          if (style.backgroundColor.startsWith('rgb(')) break;
        }
        return layers;
      };
      const found = [];
      for (const element of document.querySelectorAll('body *')) {
        const ownText = [...element.childNodes].some(
          (node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim(),
        );
        if (
          !ownText ||
          !element.checkVisibility({ opacityProperty: true, visibilityProperty: true })
        )
          continue;
        if (element.closest('.msg-actions') || element.classList.contains('swatch-value')) continue;
        found.push({
          text: element.textContent.trim().slice(0, 40),
          colour: getComputedStyle(element).color,
          layers: backdrops(element),
        });
      }
      return found;
    });
  }

  function lowText(found) {
    return found
      .map(({ text, colour, layers }) => {
        const worst = Math.min(
          ...paintedBackdrops(layers).map((back) =>
            contrast(over(parseColour(colour), back), back),
          ),
        );
        return { text, ratio: Number(worst.toFixed(2)) };
      })
      .filter(({ ratio }) => ratio < 4.5);
  }

  // Turns the notes of those ids into refusals, as the views do when a change is not kept.
  const refuse = (page, ids) =>
    page.evaluate((noteIds) => {
      for (const id of noteIds) {
        const note = document.getElementById(id);
        note.textContent = 'Refusé';
        note.classList.add('is-refused');
      }
    }, ids);

  // (where, how to get there from a fresh page)
  const places = [
    ['the messages view', async () => {}],
    ['the settings view', (page) => showSettings(page)],
    [
      'the delete dialog',
      async (page) => {
        await page.hover('.msg:nth-child(1)');
        await page.click('.msg:nth-child(1) .del');
        await settle(page);
      },
    ],
    ['the empty list', null],
    [
      'the refusal notes of the messages view',
      (page) => refuse(page, ['list-note', 'transfer-status']),
    ],
    [
      'the refusal notes of the settings view',
      async (page) => {
        await showSettings(page);
        await refuse(page, ['settings-note', 'journal-status']);
      },
    ],
  ];
  for (const [where, reach] of places) {
    test(`every text in ${where} reaches 4.5:1 against what is behind it`, async () => {
      const { page } = await openControl(reach ? ['Un', 'Deux'] : []);
      if (reach) await reach(page);
      const found = await textColours(page);
      assert.ok(found.length > 2, 'texts were looked at');
      assert.deepEqual(lowText(found), []);
    });
  }

  test('selected text in the edit field stands out 3:1 from the field and stays readable', async () => {
    const { page } = await openControl(['Un']);
    await page.hover('.msg:nth-child(1)');
    await page.click('.msg:nth-child(1) .edit');
    const colours = await page.evaluate(() => {
      const field = document.querySelector('.msg-edit');
      const selection = getComputedStyle(field, '::selection');
      return {
        field: getComputedStyle(field).backgroundColor,
        background: selection.backgroundColor,
        text: selection.color,
      };
    });
    const field = parseColour(colours.field);
    const selected = over(parseColour(colours.background), field);
    assert.ok(
      contrast(selected, field) >= 3,
      `selection against the field: ${contrast(selected, field).toFixed(2)}`,
    );
    const text = over(parseColour(colours.text), selected);
    assert.ok(
      contrast(text, selected) >= 4.5,
      `text on the selection: ${contrast(text, selected).toFixed(2)}`,
    );
  });
});

describe('switches', () => {
  const switches = [
    { selector: '#power', view: 'messages', track: [44, 25], knob: 19 },
    { selector: '#autostart', view: 'settings', track: [38, 22], knob: 16 },
    { selector: '#resume-at-launch', view: 'settings', track: [38, 22], knob: 16 },
    { selector: '#test-mode', view: 'settings', track: [38, 22], knob: 16 },
    { selector: '#pause-full-screen', view: 'settings', track: [38, 22], knob: 16 },
    { selector: '#pause-locked', view: 'settings', track: [38, 22], knob: 16 },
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
        gaps: {
          left: k.left - inner.left,
          top: k.top - inner.top,
          right: inner.right - k.right,
          bottom: inner.bottom - k.bottom,
        },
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
        await page.evaluate(
          ([target, value]) => document.querySelector(target).setAttribute('aria-checked', value),
          [selector, checked],
        );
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

  test('the knob travels quickly, a little past its end and back', async () => {
    const { page } = await openControl(undefined, { animationSpeed: 1 });
    // The knob's path, sampled through its own transition held still: its distance to the end
    // position at each twentieth of the way, and how long the way takes.
    const path = await page.evaluate(() => {
      const knob = document.querySelector('#power .switch-knob');
      const start = knob.getBoundingClientRect().left;
      document.getElementById('power').click();
      const moving = knob
        .getAnimations()
        .find((animation) => animation.transitionProperty === 'transform');
      if (!moving) return null;
      moving.pause();
      const { endTime } = moving.effect.getComputedTiming();
      const lefts = [];
      for (let step = 0; step <= 20; step += 1) {
        moving.currentTime = (endTime * step) / 20;
        lefts.push(knob.getBoundingClientRect().left);
      }
      moving.finish();
      return { start, lefts, end: knob.getBoundingClientRect().left, endTime };
    });
    assert.ok(path, 'the knob moves through a transition of its transform');
    const travel = path.end - path.start;
    assert.ok(travel > 10, `the knob crosses the track: ${travel}px`);
    const beyond = Math.max(...path.lefts.map((left) => left - path.end));
    assert.ok(
      beyond > 0.5,
      `the knob goes past its end before it settles: at most ${beyond}px past`,
    );
    assert.ok(beyond < travel * 0.25, `only a little past: ${beyond}px of a ${travel}px travel`);
    assert.ok(Math.min(...path.lefts) >= path.start - 0.5, 'it never swings back behind its start');
    assertNear(path.lefts.at(-1), path.end, 'it ends where it rests');
    assert.ok(path.endTime > 100 && path.endTime <= 300, `a quick move: ${path.endTime} ms`);
  });

  test('keyboard focus rings the track; a mouse click does not', async () => {
    const { page } = await openControl();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'power');
    await settle(page);
    const ring = (await computed(page, '#power .switch-track', ['box-shadow']))['box-shadow'];
    assert.match(ring, /^rgba?\([^)]*\) 0px 0px 0px 2\.5px$/, 'a 2.5px halo');
    assert.equal((await computed(page, '#power', ['outline-style']))['outline-style'], 'none');

    // Focus that a pointer gives, from a state with nothing focused, shows no ring.
    await page.evaluate(() => document.activeElement.blur());
    await page.click('#power');
    await settle(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'power');
    assert.equal(
      (await computed(page, '#power .switch-track', ['box-shadow']))['box-shadow'],
      'none',
    );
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
        const backdrops = (element) => {
          const layers = [];
          for (let node = element; node; node = node.parentElement) {
            const style = getComputedStyle(node);
            const gradient = style.backgroundImage.match(/rgba?\([^)]*\)|#[0-9a-f]{3,8}/gi);
            if (gradient) {
              layers.push({ any: gradient });
              break;
            }
            if (!/rgba\(\d+, \d+, \d+, 0\)/.test(style.backgroundColor))
              layers.push(style.backgroundColor);
            if (style.backgroundColor.startsWith('rgb(')) break;
          }
          return layers;
        };
        // The focus mark: a halo's or an outline's colour, and what it is painted over.
        const mark = (target) => {
          const style = getComputedStyle(target);
          const around = backdrops(target.parentElement);
          // A checked cell wears a halo of its own: its focus mark is the outline.
          if (style.outlineStyle !== 'none') return { colour: style.outlineColor, around };
          if (style.boxShadow !== 'none')
            return { colour: style.boxShadow.match(/rgba?\([^)]*\)/)[0], around };
          return null;
        };
        let marked = element;
        if (element.classList.contains('switch')) marked = element.querySelector('.switch-track');
        if (element.type === 'checkbox' || element.type === 'radio')
          marked = element.nextElementSibling;
        if (element.classList.contains('msg-text')) marked = element.closest('.msg');
        const radio = element.type === 'radio' ? `${element.name}-${element.value}` : '';
        const name = element.classList.contains('msg-text')
          ? 'msg'
          : element.id ||
            radio ||
            (element.dataset.pos ? `pos-${element.dataset.pos}` : element.className);
        return { name, mark: mark(marked) };
      });
      const repeats = stop && (stop.name.startsWith('act') || stop.name.startsWith('msg'));
      if (!stop || stops.some((seen) => seen.name === stop.name && !repeats)) break;
      stops.push(stop);
    }
    return stops;
  }

  /** The stops whose focus mark is missing or shows less than 3:1 against what it is painted over. */
  function faintMarks(stops) {
    return stops
      .map(({ name, mark }) => {
        if (!mark) return { name, ratio: 0 };
        const worst = Math.min(
          ...paintedBackdrops(mark.around).map((back) =>
            contrast(over(parseColour(mark.colour), back), back),
          ),
        );
        return { name, ratio: Number(worst.toFixed(2)) };
      })
      .filter(({ ratio }) => ratio < 3);
  }

  test('every control of the messages view is reached with Tab, and its focus mark shows 3:1', async () => {
    const { page } = await openControl(['Un', 'Deux']);
    const stops = await tabStops(page);
    assert.deepEqual(
      stops.map((stop) => stop.name),
      [
        'power',
        'to-settings',
        // « Supprimer la liste » is off while there is one list only.
        'list-select',
        'list-active',
        'list-new',
        'list-rename',
        'test-now',
        'add-msg',
        'msg',
        'act edit',
        'act del',
        'msg',
        'act edit',
        'act del',
        'add-image',
        'import-list',
        'export-list',
      ],
    );
    assert.deepEqual(faintMarks(stops), [], 'focused without a mark that shows 3:1');
  });

  test('every control of the settings view is reached with Tab, and its focus mark shows 3:1', async () => {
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
        'order-random',
        'pause-full-screen',
        'font-size',
        'image-size',
        'opacity',
        'color-swatch',
        'outline-swatch',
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
        'pause-locked',
        'active-hours',
        'active-from',
        'active-until',
        'journal-empty',
      ],
    );
    assert.deepEqual(faintMarks(stops), [], 'focused without a mark that shows 3:1');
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
          return style.opacity === '1' && style.transform === 'none'
            ? 'shown'
            : style.opacity === '0'
              ? 'hidden'
              : 'between';
        }),
      );
    assert.deepEqual(await shown(), ['hidden', 'hidden', 'hidden']);
    const hiddenShift = (await computed(page, '.msg:nth-child(1) .msg-actions', ['transform']))
      .transform;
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
      computed(
        page,
        `.msg:nth-child(${n})`,
        ['content', 'left', 'right', 'bottom', 'border-bottom', 'opacity'],
        '::after',
      );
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
    assert.equal(
      before.foot.bottom,
      viewport.height,
      'the foot note sits at the bottom of the window',
    );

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
      atStart.faces.map(({ family, weight, style, display }) => ({
        family,
        weight,
        style,
        display,
      })),
      faces.map(({ weight, style }) => ({ family: 'Fraunces', weight, style, display: 'swap' })),
    );
    const origin = new URL(page.url()).origin;
    const fontUrl = (file) => `${origin}/fonts/${file}`;
    // The wordmark (600), the list's name in the picker (400) and the empty-list text (italic)
    // are on screen; 500 is not.
    assert.deepEqual(atStart.fetched, [
      fontUrl('fraunces-400-italic.woff2'),
      fontUrl('fraunces-400.woff2'),
      fontUrl('fraunces-600.woff2'),
    ]);

    await showSettings(page); // the view title: 500
    await page.click('#to-messages');
    await page.click('#add-msg'); // a message text: 400
    await page.evaluate(() => document.fonts.ready);
    const later = await fontState(page);
    assert.deepEqual(later.fetched, faces.map(({ file }) => fontUrl(file)).sort());
    assert.ok(
      later.faces.every((face) => face.status === 'loaded'),
      JSON.stringify(later.faces),
    );
    assert.deepEqual(session.blocked, [], 'nothing was fetched from another origin');
  });

  test('each display text is drawn in the served face of its weight and style', async () => {
    const { page } = await openControl([]);
    const devtools = await page.context().newCDPSession(page);
    await devtools.send('DOM.enable');
    await devtools.send('CSS.enable');
    // The faces the engine really drew the element's own text with.
    async function drawnWith(selector) {
      const { root } = await devtools.send('DOM.getDocument', { depth: -1 });
      const { nodeId } = await devtools.send('DOM.querySelector', {
        nodeId: root.nodeId,
        selector,
      });
      assert.ok(nodeId, `no element matches ${selector}`);
      const { fonts } = await devtools.send('CSS.getPlatformFontsForNode', { nodeId });
      return fonts.map(({ postScriptName, isCustomFont }) => ({ postScriptName, isCustomFont }));
    }
    const served = (face) => [{ postScriptName: face, isCustomFont: true }];
    const expect = async (selector, face) => {
      await page.evaluate(() => document.fonts.ready);
      assert.deepEqual(await drawnWith(selector), served(face), selector);
    };
    await expect('.wordmark', 'Fraunces-SemiBold');
    await expect('.msg-empty', 'Fraunces-Italic');
    await showSettings(page);
    await expect('.view-title', 'Fraunces-Medium');
    await page.click('#to-messages');
    await page.click('#add-msg');
    await page.fill('.msg-edit', 'Je respire');
    await expect('.msg-edit', 'Fraunces-Regular');
    await page.keyboard.press('Enter');
    await expect('.msg-text', 'Fraunces-Regular');
    await page.locator('#msg-list .act.del').first().focus();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('confirm-modal').open);
    await expect('#confirm-modal .modal-title', 'Fraunces-SemiBold');
  });
});
