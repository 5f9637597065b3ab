// Each flash this overlay hid goes to the journal, which decides whether it counts (a test
// flash does not); what it counted goes on to the control page, whose line and rows follow it.
// Nothing here is sent off this machine: the journal is a file in the program's data folder.
import { emitTo, invoke } from '../shared/event.js';
import { COMMANDS, EVENTS } from '../shared/protocol.js';

/** The engine's `onFlashEnded` hook: `report` is `{ id, test, framesAsked, framesShown, whole }`. */
export async function recordFlash(report) {
  try {
    const answer = await invoke(COMMANDS.journalRecord, report);
    if (answer?.counted) await emitTo('main', EVENTS.flashCounted, answer);
  } catch (error) {
    // The overlay has no one to tell; the control page reads the journal again when it opens.
    console.error('[velumetra] flash not recorded:', error?.message ?? String(error));
  }
}
