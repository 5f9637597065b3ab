// The journal of what reached the screen, between the pages and the native side
// (services/journal/journal_service.hpp): its commands, and the word the overlay sends the
// control page each time a flash was counted.
export const JOURNAL_COMMANDS = Object.freeze({
  // {id, test, framesAsked, framesShown, whole} → {counted, today, message, refused?}
  record: 'journal.record',
  // {} → {today, days, messages, setAside}
  read: 'journal.read',
  // {} → {outcome: 'kept'} | {outcome: 'refused', reason}
  empty: 'journal.empty',
});

// Payload: the answer of `journal.record` for a flash it counted.
export const FLASH_COUNTED_EVENT = 'vel-flash-counted';
