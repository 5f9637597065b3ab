// « Ordre »: « Sans répétition » deals every message once a round and never the same one twice
// running, across rounds and list changes; « Au hasard » stays a fair, independent draw.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createDrawOrder } from '../../ui/overlay/draw_order.js';

/** A repeatable source of numbers in [0, 1) (mulberry32). */
function seeded(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const texts = (...words) => words.map((text, index) => ({ id: `m${index}`, text }));
const picture = (id, digit) => ({ id, image: `${digit.repeat(64)}.png`, width: 4, height: 3 });

/** The ids of `count` deals from `messages`. */
function deal(drawer, messages, count) {
  return Array.from({ length: count }, () => drawer.next(messages, 'no-repeat').id);
}

describe('without repeats', () => {
  const lists = [
    ['two texts', texts('Un', 'Deux')],
    ['three texts', texts('Un', 'Deux', 'Trois')],
    ['seven texts', texts(...Array.from({ length: 7 }, (_, index) => `Message ${index}`))],
    ['texts and pictures', [...texts('Un', 'Deux'), picture('p1', 'a'), picture('p2', 'b')]],
  ];
  for (const [name, messages] of lists) {
    test(`${name}: each round holds every message once, none twice running`, () => {
      const ids = messages.map((message) => message.id).sort();
      for (let seed = 1; seed <= 50; seed += 1) {
        const dealt = deal(createDrawOrder(seeded(seed)), messages, messages.length * 20);
        for (let start = 0; start < dealt.length; start += messages.length) {
          const round = dealt.slice(start, start + messages.length);
          assert.deepEqual([...round].sort(), ids, `seed ${seed}, round at ${start}`);
        }
        dealt.slice(1).forEach((id, index) => {
          assert.notEqual(id, dealt[index], `seed ${seed}: ${id} twice at ${index}`);
        });
      }
    });
  }

  test('every order of a round comes up, none favoured', () => {
    const messages = texts('Un', 'Deux', 'Trois');
    const counts = new Map();
    const drawer = createDrawOrder(seeded(7));
    for (let round = 0; round < 6000; round += 1) {
      const key = deal(drawer, messages, 3).join(' ');
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
    // Six orders; the seam rule rules out the two that begin with the last round's last message.
    assert.equal(counts.size, 6);
    for (const [order, count] of counts) assert.ok(count > 600, `${order}: ${count}`);
  });

  test('a list changed mid-round starts a new round over the new list, not twice running', () => {
    for (let seed = 1; seed <= 50; seed += 1) {
      const drawer = createDrawOrder(seeded(seed));
      const shown = deal(drawer, texts('Un', 'Deux', 'Trois', 'Quatre'), 2);
      // The same messages and one more, in a new array as each published list is.
      const after = texts('Un', 'Deux', 'Trois', 'Quatre', 'Cinq');
      const next = deal(drawer, after, 5);
      assert.deepEqual([...next].sort(), ['m0', 'm1', 'm2', 'm3', 'm4'], `seed ${seed}`);
      assert.notEqual(next[0], shown[1], `seed ${seed}: across the change`);
    }
  });

  test('messages showing the same are one; a single message is shown every time', () => {
    const drawer = createDrawOrder(seeded(11));
    const twice = [
      { id: 'a', text: 'Un' },
      { id: 'b', text: 'Un' },
      { id: 'c', text: 'Deux' },
      picture('d', 'e'),
      picture('f', 'e'),
    ];
    const dealt = Array.from({ length: 30 }, () => drawer.next(twice, 'no-repeat'));
    const shown = dealt.map((message) => message.text ?? message.image);
    shown.slice(1).forEach((key, index) => assert.notEqual(key, shown[index]));
    assert.deepEqual([...new Set(dealt.map((message) => message.id))].sort(), ['a', 'c', 'd']);
    assert.deepEqual(deal(createDrawOrder(seeded(5)), texts('Seul'), 3), ['m0', 'm0', 'm0']);
  });
});

test('at random, the same message may come twice running, and every message comes', () => {
  const drawer = createDrawOrder(seeded(9));
  const messages = texts('Un', 'Deux', 'Trois');
  const dealt = Array.from({ length: 300 }, () => drawer.next(messages, 'random').id);
  assert.ok(dealt.some((id, index) => index > 0 && id === dealt[index - 1]));
  assert.deepEqual([...new Set(dealt)].sort(), ['m0', 'm1', 'm2']);
});
