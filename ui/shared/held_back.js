// Why the overlay holds scheduled flashes back while the flashing is on, as it tells the control
// page (`EVENTS.heldBack` of protocol.js): `{ reason, resumeAt }`, `reason` one of these or null
// once flashes come again, `resumeAt` ("HH:MM") where the end is a time of day.

export const HELD_BACK = Object.freeze({
  screenLocked: 'screen-locked',
  fullScreen: 'full-screen',
  activeHours: 'active-hours',
});
