// The one flash timer of the whole application: a flash due at a random moment between the two
// pauses of the settings, one after the other for as long as the flashing is on.

// Bounds too close together (or crossed) still give a short spread, so two flashes never fall
// on a fixed beat.
const minimumSpreadSeconds = 0.1;

/**
 * `settings()` answers the settings in use; `due()` runs when a flash is due, `changed()` after
 * every start, stop and flash due (the schedule's state is part of what the control page hears).
 */
export function createFlashSchedule({ settings, due, changed }) {
  let flashTimer = null;

  function scheduleNext() {
    const { minInterval, maxInterval } = settings();
    const spread = Math.max(minimumSpreadSeconds, maxInterval - minInterval);
    const delaySeconds = minInterval + Math.random() * spread;
    flashTimer = setTimeout(() => {
      // A flash that fails must not end the schedule.
      try {
        due();
      } finally {
        scheduleNext();
        changed();
      }
    }, delaySeconds * 1000);
  }

  return {
    running: () => flashTimer !== null,
    start() {
      if (flashTimer !== null) clearTimeout(flashTimer);
      scheduleNext();
      changed();
    },
    stop() {
      if (flashTimer !== null) {
        clearTimeout(flashTimer);
        flashTimer = null;
      }
      changed();
    },
  };
}
