// What a keyboard or a screen reader gets from the two pages: an accessibility checker over every
// state a user meets, the delete dialog as a modal dialog, names and states that follow what the
// controls show, the note that says why nothing can be shown, and French typography.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { controlPagesForThisFile, DEFAULT_TEXTS, quiet, storedList } from './control-page.mjs';

const pages = controlPagesForThisFile();
const axeSource = readFileSync(
  createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
  'utf8',
);

/** Runs axe-core on the page as it stands; answers its violations, each with the nodes it names. */
async function axeViolations(page, options = {}) {
  // Evaluated, not added as a script element: the page's policy allows no inline script.
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  // Let the entrance animations end: a half-faded text measures as a contrast it never keeps.
  await page.evaluate(() =>
    Promise.all(document.getAnimations().map((animation) => animation.finished)),
  );
  const violations = await page.evaluate(async (runOptions) => {
    const results = await window.axe.run(document, { ...runOptions, resultTypes: ['violations'] });
    return results.violations.map(({ id, help, nodes }) => ({
      id,
      help,
      nodes: nodes.map((node) => `${node.target.join(' ')}: ${node.failureSummary}`),
    }));
  }, options);
  return violations;
}

// The focused element, named for an assertion; `wanted`, when given, turns it into a check.
function focusedName(wanted) {
  const element = document.activeElement;
  let name = element.id || element.className;
  if (!element || element === document.body) name = 'body';
  else if (element.classList.contains('msg-text')) name = `item:${element.textContent}`;
  return wanted === undefined ? name : name === wanted;
}

function activeId(page) {
  return page.evaluate(focusedName);
}

/** Resolves once the focus is on `name`: the dialog answers in a later task than the key. */
async function focusBecomes(page, name) {
  try {
    await page.waitForFunction(focusedName, name, { timeout: 5000 });
  } catch {
    assert.equal(await activeId(page), name, 'the focus');
  }
}

describe('accessibility checker', () => {
  // Each state a user meets, reached from a freshly opened control page.
  const states = [
    ['the messages view', async () => {}],
    ['an item in edit', async (control) => control.clickAction(DEFAULT_TEXTS[1], 'edit')],
    ['the delete dialog open', async (control) => control.clickAction(DEFAULT_TEXTS[2], 'del')],
    [
      'the messages view without a tray host',
      async (control) => {
        await control.main.waitForListeners('vel-tray-host');
        await control.session.emitTo('main', 'vel-tray-host', { shown: false });
      },
    ],
    ['the settings view', async (control) => control.page.click('#to-settings')],
    [
      'the settings view with the full-screen note',
      async (control) => {
        await control.page.click('#to-settings');
        await control.main.waitForListeners('vel-full-screen-reach');
        await control.session.emitTo('main', 'vel-full-screen-reach', { reach: 'none' });
      },
    ],
    [
      'the power on with nothing to show',
      async (control) => {
        await control.page.evaluate(() => {
          for (const text of document.querySelectorAll('#msg-list .msg.active .msg-text'))
            text.click();
        });
        await control.page.click('#power');
      },
    ],
  ];
  for (const [state, reach] of states) {
    test(`no violation in ${state}`, async () => {
      const control = await pages.open();
      await reach(control);
      assert.deepEqual(await axeViolations(control.page), []);
    });
  }

  test('no violation with an empty list', async () => {
    const control = await pages.open({ stored: '[]' });
    assert.deepEqual(await axeViolations(control.page), []);
  });

  test('no violation in the overlay page', async () => {
    // A click-through surface with nothing to read or operate: the WCAG rules apply to it, the
    // best practices of a document one reads (one main landmark, a first-level heading) do not.
    const control = await pages.open();
    const wcag = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
    assert.deepEqual(
      await axeViolations(control.overlay.page, { runOnly: { type: 'tag', values: wcag } }),
      [],
    );
  });
});

describe('the delete dialog holds the keyboard', () => {
  async function openByKeyboard(control, index) {
    await control.page.locator('#msg-list .act.del').nth(index).focus();
    await control.page.keyboard.press('Enter');
    await control.page.waitForFunction(() => document.getElementById('confirm-modal').open);
  }

  test('it opens on « Annuler », Tab stays inside, and nothing behind it can be reached', async () => {
    const control = await pages.open();
    await control.waitForConfigs(1);
    await openByKeyboard(control, 1);
    assert.equal(await activeId(control.page), 'confirm-cancel');
    const stops = [];
    for (let press = 0; press < 5; press += 1) {
      await control.page.keyboard.press('Tab');
      stops.push(await activeId(control.page));
    }
    for (let press = 0; press < 5; press += 1) {
      await control.page.keyboard.press('Shift+Tab');
      stops.push(await activeId(control.page));
    }
    assert.deepEqual(stops, [
      'confirm-ok',
      'confirm-cancel',
      'confirm-ok',
      'confirm-cancel',
      'confirm-ok',
      'confirm-cancel',
      'confirm-ok',
      'confirm-cancel',
      'confirm-ok',
      'confirm-cancel',
    ]);
    // What is behind does not take a click either.
    await control.page.mouse.click(250, 300);
    await quiet(control);
    assert.deepEqual(await control.counters(), ['5', '7']);
    assert.equal(control.configs().length, 1);
  });

  test('Escape answers « Annuler » and gives the focus back to the delete button', async () => {
    const control = await pages.open();
    await openByKeyboard(control, 3);
    await control.page.keyboard.press('Escape');
    await focusBecomes(control.page, 'act del');
    const after = await control.page.evaluate(() => ({
      open: document.getElementById('confirm-modal').open,
      focusedDelete: [...document.querySelectorAll('#msg-list .act.del')].indexOf(
        document.activeElement,
      ),
    }));
    assert.deepEqual(after, { open: false, focusedDelete: 3 });
    assert.equal(await control.page.locator('#msg-list > li.msg').count(), 7);
  });

  test('« Supprimer » by keyboard deletes, and the focus goes on to the next item', async () => {
    const control = await pages.open({
      stored: storedList([
        ['Un', true],
        ['Deux', true],
        ['Trois', false],
      ]),
    });
    await openByKeyboard(control, 1);
    await control.page.keyboard.press('Tab');
    assert.equal(await activeId(control.page), 'confirm-ok');
    await control.page.keyboard.press('Enter');
    await focusBecomes(control.page, 'item:Trois');
    await control.page.waitForFunction(
      () => document.querySelectorAll('#msg-list > li.msg').length === 2,
    );
    // The last one: nothing after it, the one before takes the focus.
    await openByKeyboard(control, 1);
    await control.page.keyboard.press('Tab');
    await control.page.keyboard.press('Enter');
    await focusBecomes(control.page, 'item:Un');
  });
});

describe('names and states follow what the controls show', () => {
  test('an item is a switch named by its text whose state follows a toggle', async () => {
    const control = await pages.open();
    const item = (index) =>
      control.page.evaluate((at) => {
        const text = document.querySelectorAll('#msg-list .msg-text')[at];
        return {
          role: text.getAttribute('role'),
          checked: text.getAttribute('aria-checked'),
          text: text.textContent,
        };
      }, index);
    assert.deepEqual(await item(0), { role: 'switch', checked: 'true', text: DEFAULT_TEXTS[0] });
    assert.deepEqual(await item(5), { role: 'switch', checked: 'false', text: DEFAULT_TEXTS[5] });
    await control.page.locator('#msg-list .msg-text').nth(0).focus();
    await control.page.keyboard.press('Space');
    await control.page.locator('#msg-list .msg-dot').nth(5).click();
    assert.equal((await item(0)).checked, 'false');
    assert.equal((await item(5)).checked, 'true');
    // After an edit the text is a switch again, with the same state.
    await control.clickAction(DEFAULT_TEXTS[5], 'edit');
    await control.page.keyboard.press('Enter');
    assert.deepEqual(await item(5), { role: 'switch', checked: 'true', text: DEFAULT_TEXTS[5] });
    assert.equal(
      await activeId(control.page),
      `item:${DEFAULT_TEXTS[5]}`,
      'Enter leaves the focus on the item',
    );
  });

  test('a colour button shows its colour, names it, and opens its input', async () => {
    const control = await pages.open();
    await control.page.click('#to-settings');
    const swatch = () =>
      control.page.evaluate(() => {
        const button = document.getElementById('outline-swatch');
        return {
          label: button.getAttribute('aria-label'),
          value: button.querySelector('.swatch-value').textContent,
          painted: getComputedStyle(button.querySelector('.swatch-colour')).backgroundColor,
        };
      });
    assert.deepEqual(await swatch(), {
      label: 'Contour',
      value: '#222222',
      painted: 'rgb(34, 34, 34)',
    });
    await control.page.evaluate(() => {
      const input = document.getElementById('outline');
      input.addEventListener('click', () => (window.pickerAsked = true));
      input.value = '#3366cc';
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.deepEqual(await swatch(), {
      label: 'Contour',
      value: '#3366cc',
      painted: 'rgb(51, 102, 204)',
    });
    await control.waitForConfigs(2);
    assert.equal(control.lastConfig().outline, '#3366cc');
    await control.page.focus('#outline-swatch');
    await control.page.keyboard.press('Space');
    assert.equal(
      await control.page.evaluate(() => window.pickerAsked),
      true,
      'Space on the button opens the picker',
    );
  });
});

describe('when nothing can be shown, the view says so', () => {
  const NO_MESSAGE = 'Aucun message actif — rien à afficher.';
  const NO_POSITION = 'Aucune position cochée dans les réglages — rien à afficher.';
  const note = (control) =>
    control.page.evaluate(() => {
      const element = document.getElementById('show-note');
      return element.checkVisibility() ? element.textContent : null;
    });
  const switchOffEveryItem = (control) =>
    control.page.evaluate(() => {
      for (const text of document.querySelectorAll('#msg-list .msg.active .msg-text')) text.click();
    });
  const uncheckEveryCell = (control) =>
    control.page.evaluate(() => {
      for (const box of document.querySelectorAll('#pos-grid input:checked')) box.click();
    });

  // (what, stored list, steps, the note after them)
  const cases = [
    [
      'the power on with no active message',
      undefined,
      [switchOffEveryItem, (c) => c.page.click('#power')],
      NO_MESSAGE,
    ],
    ['« Tester » with an empty list', '[]', [(c) => c.page.click('#test-now')], NO_MESSAGE],
    [
      '« Tester » with only blank texts',
      storedList([['   ', true]]),
      [(c) => c.page.click('#test-now')],
      NO_MESSAGE,
    ],
    [
      '« Tester » with no position',
      undefined,
      [uncheckEveryCell, (c) => c.page.click('#test-now')],
      NO_POSITION,
    ],
    [
      'nothing to show, paused, nothing asked',
      undefined,
      [switchOffEveryItem, uncheckEveryCell],
      null,
    ],
    [
      'something to show, running and tested',
      undefined,
      [(c) => c.page.click('#power'), (c) => c.page.click('#test-now')],
      null,
    ],
    [
      'an active message again after « Tester »',
      undefined,
      [
        switchOffEveryItem,
        (c) => c.page.click('#test-now'),
        (c) => c.page.locator('#msg-list .msg-text').first().click(),
      ],
      null,
    ],
    [
      'the power switched off again',
      undefined,
      [switchOffEveryItem, (c) => c.page.click('#power'), (c) => c.page.click('#power')],
      null,
    ],
  ];
  for (const [what, stored, steps, expected] of cases) {
    test(what, async () => {
      const control = await pages.open({ stored });
      for (const step of steps) await step(control);
      await quiet(control);
      assert.equal(await note(control), expected);
    });
  }

  test('the note is a status that a screen reader announces', async () => {
    const control = await pages.open({ stored: '[]' });
    assert.equal(await control.page.getAttribute('#show-note', 'role'), 'status');
  });
});

describe('French typography', () => {
  // An ordinary space, or none, where French wants a no-break one: inside guillemets and before
  // the high punctuation (a colon before a digit is a time or a ratio, not punctuation).
  const MISTAKES = [
    /« /,
    / »/,
    /«[^\u00a0\u202f]/,
    /[^\u00a0\u202f]»/,
    /[^\u00a0\u202f][;?!]/,
    /[^\u00a0\u202f]:(?!\d)/,
  ];

  /** Every text of the page a user can see or hear: text nodes, names, descriptions, titles. */
  function texts(page) {
    return page.evaluate(() => {
      const found = [];
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (node.textContent.trim()) found.push(node.textContent.trim());
      }
      for (const element of document.querySelectorAll('[aria-label], [title]')) {
        for (const name of ['aria-label', 'title']) {
          if (element.hasAttribute(name)) found.push(element.getAttribute(name));
        }
      }
      for (const element of document.querySelectorAll('input[type="text"]'))
        found.push(element.value);
      return found;
    });
  }

  test('no-break spaces inside guillemets and before « : ; ? ! » in every text of the page', async () => {
    const control = await pages.open({ stored: storedList([['Je suis calme', true]]) });
    const seen = new Set(await texts(control.page));
    const collect = async () => {
      for (const text of await texts(control.page)) seen.add(text);
    };
    await control.clickAction('Je suis calme', 'del');
    await collect();
    await control.page.click('#confirm-ok');
    await control.page.waitForFunction(() => document.querySelector('.msg-empty') !== null);
    await control.page.click('#test-now');
    await collect();
    const wrong = [...seen].filter((text) => MISTAKES.some((mistake) => mistake.test(text)));
    assert.deepEqual(wrong, []);
    assert.ok(
      [...seen].some((text) => text.includes('«')),
      'guillemets were among the texts looked at',
    );
  });
});
