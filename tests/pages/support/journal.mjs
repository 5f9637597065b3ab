// The native `journal` service as the page tests play it: the counts held here, in memory,
// answering its three commands with the shapes the native side answers them with
// (services/journal/journal_service.hpp), on a calendar the test sets.
//
//   const journal = new JournalStandIn({ today: '2025-03-14', days: { '2025-03-14': [312, 310] },
//                                        messages: { m0: 12 }, setAside: false });
//   journal.answerIn(session);
//   journal.today = '2025-03-15';          the day the next flash counts on
//   journal.refuseWith = 'full';           the next writes are refused (null: kept)
//   journal.record(report)                 → what `journal.record` answers for it

const DAYS_KEPT = 30;

function dateBefore(date, days) {
  const at = new Date(`${date}T12:00:00Z`);
  at.setUTCDate(at.getUTCDate() - days);
  return at.toISOString().slice(0, 10);
}

export class JournalStandIn {
  refuseWith = null;
  #days;
  #messages;
  #setAside;

  constructor({ today = '2025-03-14', days = {}, messages = {}, setAside = false } = {}) {
    this.today = today;
    this.#days = new Map(
      Object.entries(days).map(([date, [shown, whole]]) => [date, { shown, whole }]),
    );
    this.#messages = new Map(Object.entries(messages));
    this.#setAside = setAside;
  }

  answerIn(session) {
    session.answer('journal.record', (report) => this.record(report));
    session.answer('journal.read', () => this.read());
    session.answer('journal.empty', () => this.empty());
  }

  #on(date) {
    const counts = this.#days.get(date) ?? { shown: 0, whole: 0 };
    return { date, ...counts };
  }

  record({ id, test, framesShown, whole }) {
    const counted = !test && framesShown !== 0;
    if (counted) {
      const day = this.#on(this.today);
      this.#days.set(this.today, {
        shown: day.shown + 1,
        whole: day.whole + (whole && framesShown !== null ? 1 : 0),
      });
      if (id !== null) this.#messages.set(id, (this.#messages.get(id) ?? 0) + 1);
    }
    const answer = {
      counted,
      today: this.#on(this.today),
      message: id === null ? null : { id, shown: this.#messages.get(id) ?? 0 },
    };
    if (counted && this.refuseWith) answer.refused = this.refuseWith;
    return answer;
  }

  read() {
    const days = [];
    for (let back = DAYS_KEPT - 1; back >= 0; back -= 1)
      days.push(this.#on(dateBefore(this.today, back)));
    return {
      today: this.#on(this.today),
      days,
      messages: Object.fromEntries(this.#messages),
      setAside: this.#setAside,
    };
  }

  empty() {
    if (this.refuseWith) return { outcome: 'refused', reason: this.refuseWith };
    this.#days.clear();
    this.#messages.clear();
    this.#setAside = false;
    return { outcome: 'kept' };
  }
}
