// What the two pages and the native side say to each other: every event and command name the
// pages speak, each with its payload, written once. The names the shell speaks too are written
// the same in shell/page_protocol.hpp (a test holds the two alike).

/**
 * Window events, by what they carry. Sent with `emitTo(label, name, payload)` and heard with
 * `listen(name, handler)` (ui/shared/event.js).
 */
export const EVENTS = Object.freeze({
  /**
   * Control page → overlay: the Flash settings record (ui/shared/settings_model.js), every member
   * in each record; `messages` only in the first and after each change of the lists, the active
   * entries of the active lists in list order, a text or a picture (its kept name, shown from
   * velumetra://app/images/<image>, and its sides in pixels):
   * `{ messages?: [{ id: string, text: string } | { id: string, image: string, width: number,
   * height: number }], minInterval, maxInterval, durationMs, ... }`.
   * The shell keeps the record, member by member, for an overlay that listens late.
   */
  config: 'vel-config',
  /** Control page → overlay: start the flashing (no payload). */
  start: 'vel-start',
  /** Control page → overlay: stop the flashing (no payload). */
  stop: 'vel-stop',
  /** Control page → overlay: one flash at once, as « Tester » does (no payload). */
  flashNow: 'vel-flash-now',
  /** Native → overlay, a state: `{ fullScreen: boolean }`, a full-screen window in front. */
  fullScreen: 'vel-full-screen',
  /** Native → overlay, a state: `{ locked: boolean }`, the session locked or its screensaver on. */
  screenLocked: 'vel-screen-locked',
  /**
   * Native → overlay, a state: `{ covers: 'primary' | 'all', screens: [{ x, y, width, height }],
   * copies: [label], leavesScreens: boolean }`: the screens in page pixels from the overlay's
   * top-left corner, the primary first; the overlays of the other screens where one overlay
   * cannot span them (each flash is sent to them); whether the overlay waits off the screens
   * between flashes (it then asks for them before each flash and lets them go after).
   */
  screens: 'vel-screens',
  /**
   * Overlay → the overlay of another screen (a label of `copies`): one flash to show at once,
   * `{ text: string, cell: 0..5, durationMs: number, look: { fontFamily, fontSize, color,
   * outline, opacity, imageSize } }`, or `image, width, height` in place of `text`. Page to page
   * only: the shell passes it on and keeps nothing of it.
   */
  flashCopy: 'vel-flash-copy',
  /** Overlay → control page, a state: `{ frameIntervalMs: number }`, the screen's frame. */
  frameRate: 'vel-frame-rate',
  /**
   * Overlay → control page, a state: `{ reason: 'active-hours' | 'full-screen' |
   * 'screen-locked' | null, resumeAt?: 'HH:MM' }` (ui/shared/held_back.js): why scheduled flashes
   * are held back, and until when.
   */
  heldBack: 'vel-held-back',
  /**
   * Native → control page, a state: `{ reach: 'every-window' | 'x11-windows' | 'none' }`, which
   * full-screen windows the pause can see on this desktop.
   */
  fullScreenReach: 'vel-full-screen-reach',
  /** Native → control page, a state: `{ shown: boolean }`, whether a tray host shows the icon. */
  trayHost: 'vel-tray-host',
  /** Native → control page, an order: `{ order: 'pause' | 'resume' | 'toggle' | 'test' }`. */
  powerOrder: 'vel-power-order',
  /**
   * Overlay → control page: what `journal.record` answered for a flash it counted. Page to page
   * only: the shell passes it on and keeps nothing of it.
   */
  flashCounted: 'vel-flash-counted',
});

/**
 * Native commands, by what they do: `invoke(name, args)` resolves with the answer given here.
 */
export const COMMANDS = Object.freeze({
  /** `{ event, callback }` → null: hear an event addressed to this window. */
  eventListen: 'event.listen',
  /** `{ target, event, payload }` → null: an event to the windows labelled `target`. */
  eventEmitTo: 'event.emit_to',

  /** Overlay: `{ screens: 'primary' | 'all' }` → null, the screens to cover. */
  coverScreens: 'overlay.cover_screens',
  /** Overlay, where it waits off the screens (`leavesScreens`): onto them before a flash (no
   * arguments) → null; elsewhere it answers at once. */
  enterScreens: 'overlay.enter_screens',
  /** Overlay: off the screens again after a flash (no arguments) → null. */
  leaveScreens: 'overlay.leave_screens',

  /** Control page: `{ running: boolean }` → null, what its power switch shows. */
  powerReport: 'power.report_state',
  /** Control page: quit (no arguments), where no tray host shows the menu. */
  quit: 'control.quit',

  /**
   * `{}` → `{ limits: { messages, bytes, lists }, list: { state: 'kept', lists: [list],
   * setAside } | { state: 'none' } | { state: 'unreadable', setAside }, settings: { state:
   * 'kept', value } | { state: 'none' } | { state: 'unreadable', setAside } }`; a list is
   * `{ id, name, active, entries: [entry] }`, an entry `[id, text, active]` or
   * `[id, { image, width, height }, active]` (services/kept_data/kept_list.hpp).
   */
  keptDataOpen: 'kept_data.open',
  /** `{ lists: [list] }` → an outcome (below); only while no list is kept. */
  keptDataAdoptList: 'kept_data.adopt_list',
  /**
   * `{ change }`, one of `{ add: [entry], list: id }`, `{ edit: id, text }`, `{ switch: id,
   * active }`, `{ remove: id }`, `{ newList: id, name, active }`, `{ renameList: id, name }`,
   * `{ switchList: id, active }`, `{ removeList: id }` → an outcome: `{ outcome: 'kept' }` or
   * `{ outcome: 'refused', reason: 'full' | 'read-only' | 'denied' | 'failed' | 'already-kept' }`.
   */
  keptDataChangeList: 'kept_data.change_list',
  /** `{ settings, keepCopy: boolean }` → an outcome, as above. */
  keptDataWriteSettings: 'kept_data.write_settings',

  /**
   * Overlay: `{ id: string | null, test: boolean, framesAsked: number | null, framesShown:
   * number | null, whole: boolean }`, a flash it hid → `{ counted: boolean, today: Day, message:
   * { id, shown } | null, refused?: 'full' | 'read-only' | 'denied' | 'failed' }`, where Day is
   * `{ date: 'YYYY-MM-DD', shown, whole }`. A test flash, or one no frame drew, is not counted.
   */
  journalRecord: 'journal.record',
  /** `{}` → `{ today: Day, days: [Day] (the last 30, oldest first), messages: { [id]: shown },
   * setAside: boolean }`. */
  journalRead: 'journal.read',
  /** `{}` → an outcome, as the kept data's. */
  journalEmpty: 'journal.empty',

  /** `{}` → `{ outcome: 'cancelled' }` or the lines of the file the user picked. */
  messageFileImport: 'message_file.import',
  /** `{ texts: [string] }` → what was written, once the user named the file. */
  messageFileExport: 'message_file.export',

  /**
   * `{}` → `{ outcome: 'added', id, kind, width, height }` (id: the picture's kept name), `{
   * outcome: 'refused', reason, message }` (message: the French sentence) or `{ outcome:
   * 'cancelled' }`, once the user answered the desktop's dialog.
   */
  imagesAdd: 'images.add',
  /** `{ keep: [id] }` → `{ removed: [id] }`: every kept picture not in `keep` is removed. */
  imagesForget: 'images.forget',

  /** No arguments → boolean, whether launch at login is on. */
  launchAtLoginIsEnabled: 'launch_at_login.is_enabled',
  /** No arguments → null. */
  launchAtLoginEnable: 'launch_at_login.enable',
  /** No arguments → null. */
  launchAtLoginDisable: 'launch_at_login.disable',

  /** `{}` → null, or `{ rid, version, currentVersion }` of a newer release. */
  updaterCheck: 'updater.check',
  /** `{ rid, onEvent: Channel }` → null once installed for the next launch. */
  updaterDownloadAndInstall: 'updater.download_and_install',
});
