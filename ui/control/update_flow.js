// The self-update flow of each start: ask for a newer release and, when there
// is one, have it installed for the next launch. Nothing is shown to the user;
// the console says what happened. Nothing is retried.
import { Channel, invoke } from '../shared/event.js';
import { COMMANDS } from '../shared/protocol.js';

export async function runUpdateFlow(log = console) {
  try {
    const update = await invoke(COMMANDS.updaterCheck, {});
    if (update === null) return;
    log.log(`[velumetra] update ${update.currentVersion} → ${update.version}`);
    // The download events are received and ignored.
    await invoke(COMMANDS.updaterDownloadAndInstall, { rid: update.rid, onEvent: new Channel() });
    log.log('[velumetra] update installed — applies on next launch');
  } catch (error) {
    log.warn(
      '[velumetra] update check skipped:',
      error instanceof Error ? error.message : String(error),
    );
  }
}
