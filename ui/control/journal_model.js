// The journal as the control page knows it: read from the native side when the page opens, when
// the window is shown again and at each local midnight, then kept up to date by the overlay's
// word on each flash it counted. It owns nothing on disk; the native journal does (services/journal/).
//
//   const journal = createJournal();
//   journal.subscribe((change) => …)   change: { kind: 'read' } | { kind: 'flash', id }
//   journal.today()      → { date, shown, whole } | null until read
//   journal.days()       → [{ date, shown, whole }, …] the last 30, oldest first
//   journal.shownOf(id)  → how many times that entry was shown
//   journal.note()       → { kind: 'setAside' | 'unread' | 'refused', reason? } | null
//   await journal.empty() → null | the reason it could not be emptied
import { invoke, listen } from '../shared/event.js';
import { COMMANDS, EVENTS } from '../shared/protocol.js';

export function createJournal({ doc = document } = {}) {
  let today = null;
  let days = [];
  let messages = new Map();
  let note = null;
  const subscribers = new Set();
  const tell = (change) => {
    for (const subscriber of subscribers) subscriber(change);
  };

  async function read() {
    try {
      const kept = await invoke(COMMANDS.journalRead);
      today = kept.today;
      days = kept.days;
      messages = new Map(Object.entries(kept.messages));
      note = kept.setAside ? { kind: 'setAside' } : null;
    } catch (error) {
      console.error('[velumetra] journal not read:', error?.message ?? String(error));
      note = { kind: 'unread' };
    }
    tell({ kind: 'read' });
  }

  // A flash of a day the page has not read (the first after midnight) brings the days anew.
  function counted({ today: day, message, refused }) {
    if (today === null || day.date !== today.date) {
      read();
      return;
    }
    today = day;
    days = [...days.slice(0, -1), day];
    if (message) messages.set(message.id, message.shown);
    if (refused) note = { kind: 'refused', reason: refused };
    else if (note?.kind === 'refused') note = null;
    tell({ kind: 'flash', id: message?.id ?? null });
  }

  listen(EVENTS.flashCounted, ({ payload }) => counted(payload)).catch((error) =>
    console.error("[velumetra] the overlay's word on counted flashes not heard:", error),
  );
  // A window shown again, perhaps on another day, shows the journal as it is now.
  doc.addEventListener('visibilitychange', () => {
    if (doc.visibilityState === 'visible') read();
  });
  // « Aujourd'hui » starts at zero at the day's change, flash or none: a timer to the next local
  // midnight, armed again each time it fires (a day may be 23 or 25 hours long).
  const atNextMidnight = () => {
    const now = new Date();
    const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
    setTimeout(() => {
      read();
      atNextMidnight();
    }, midnight - now);
  };
  atNextMidnight();

  return {
    read,
    subscribe: (subscriber) => subscribers.add(subscriber),
    today: () => today,
    days: () => days,
    shownOf: (id) => messages.get(id) ?? 0,
    note: () => note,
    async empty() {
      let answer;
      try {
        answer = await invoke(COMMANDS.journalEmpty);
      } catch (error) {
        console.error('[velumetra] journal not emptied:', error?.message ?? String(error));
        return 'failed';
      }
      if (answer.outcome !== 'kept') return answer.reason;
      await read();
      return null;
    },
  };
}
