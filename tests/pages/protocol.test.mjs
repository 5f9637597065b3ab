// The pages' names of events and commands against the shell's (shell/page_protocol.hpp): a name
// spelt two ways is an event nobody hears or a command that is refused, so the two lists must
// hold the same names, each under the same member.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { COMMANDS, EVENTS } from '../../ui/shared/protocol.js';

const header = readFileSync(new URL('../../shell/page_protocol.hpp', import.meta.url), 'utf8');

// Each `inline constexpr const char* kFlashNowEvent = "vel-flash-now";` of the header, as
// [what, member, name]: ['event', 'flashNow', 'vel-flash-now'].
function shellNames() {
  const constant = /inline constexpr const char\* k(\w+?)(Event|Command) = "([^"]*)";/g;
  return [...header.matchAll(constant)].map(([, stem, what, name]) => [
    what.toLowerCase(),
    stem[0].toLowerCase() + stem.slice(1),
    name,
  ]);
}

// What the pages say to each other alone: the shell passes it on and keeps nothing of it.
const PAGE_TO_PAGE = [EVENTS.flashCopy];

test('every name the shell speaks is the pages’ own, under the same member', () => {
  const names = shellNames();
  assert.ok(names.length >= 10, `the header's names were not found: ${JSON.stringify(names)}`);
  const pages = { event: EVENTS, command: COMMANDS };
  assert.deepEqual(
    names.filter(([what, member, name]) => pages[what][member] !== name),
    [],
    'spelt otherwise, or missing, on the page side',
  );
});

test('every event the pages speak is one the shell knows, or one between the pages alone', () => {
  const known = new Set(shellNames().map(([, , name]) => name));
  assert.deepEqual(
    Object.values(EVENTS).filter((name) => !known.has(name) && !PAGE_TO_PAGE.includes(name)),
    [],
  );
  const unique = (list) => new Set(list).size === list.length;
  assert.ok(unique(Object.values(EVENTS)), 'an event name written twice');
  assert.ok(unique(Object.values(COMMANDS)), 'a command name written twice');
});
