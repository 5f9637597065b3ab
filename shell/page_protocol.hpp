// What the native side and the two pages say to each other: every event and command name this
// shell speaks, each with its payload. The pages' own events to each other (vel-config, vel-start,
// ...) pass through the event bus untouched; they are here because the shell keeps some of them for
// a page that listens late (shell/kept_events.cpp).
// The pages write the same names under the same members in ui/shared/protocol.js, with their
// payloads (tests/pages/protocol.test.mjs holds the two alike).
#pragma once

namespace velumetra::shell {

// Control page → overlay: the whole Flash settings record.
inline constexpr const char* kConfigEvent = "vel-config";
// Control page → overlay: start and stop the flashing (no payload).
inline constexpr const char* kStartEvent = "vel-start";
inline constexpr const char* kStopEvent = "vel-stop";
// Control page → overlay: one flash at once, as « Tester » does (no payload).
inline constexpr const char* kFlashNowEvent = "vel-flash-now";

// Native → overlay, a state: {"fullScreen": bool}, whether a full-screen window is in front.
inline constexpr const char* kFullScreenEvent = "vel-full-screen";
// Native → overlay, a state: {"locked": bool}, the session locked or its screensaver running.
inline constexpr const char* kScreenLockedEvent = "vel-screen-locked";
// Native → overlay, a state: {"covers": "primary" | "all", "screens": [{"x", "y", "width",
// "height"}, ...], "copies": [label, ...], "leavesScreens": bool}: the screens in the page's
// pixels from its top-left corner, the primary first; the copies, the overlays of the other
// screens where one overlay cannot span them, to which the page sends each flash it shows;
// leavesScreens, whether the overlay waits off the screens between flashes, so that the page
// asks for it before each flash and lets it go after.
inline constexpr const char* kScreensEvent = "vel-screens";

// Overlay → control page, a state: {"frameIntervalMs": number}, the screen's measured frame.
inline constexpr const char* kFrameRateEvent = "vel-frame-rate";
// Overlay → control page, a state: {"reason": "active-hours" | "full-screen" | "screen-locked" |
// null, "resumeAt": "HH:MM"?}, why scheduled flashes are held back, and until when.
inline constexpr const char* kHeldBackEvent = "vel-held-back";

// Native → control page, a state: {"reach": "every-window" | "x11-windows" | "none"}, which
// full-screen windows the pause can see on this desktop.
inline constexpr const char* kFullScreenReachEvent = "vel-full-screen-reach";
// Native → control page, a state: {"shown": bool}, whether a tray host shows the icon.
inline constexpr const char* kTrayHostEvent = "vel-tray-host";
// Native → control page, orders: {"order": "pause" | "resume" | "toggle" | "test"}.
inline constexpr const char* kPowerOrderEvent = "vel-power-order";

// Overlay page → native: {"screens": "primary" | "all"}, the screens to cover; answers null.
inline constexpr const char* kCoverScreensCommand = "overlay.cover_screens";
// Overlay page → native, where it waits off the screens between flashes (`leavesScreens`):
// onto the chosen screens before a flash, off them after it. Elsewhere both answer at once.
inline constexpr const char* kEnterScreensCommand = "overlay.enter_screens";
inline constexpr const char* kLeaveScreensCommand = "overlay.leave_screens";
// Control page → native: {"running": bool}, what its power switch shows; answers null.
inline constexpr const char* kPowerReportCommand = "power.report_state";
// Control page → native: quit, its own way out where no tray host shows the menu; no payload.
inline constexpr const char* kQuitCommand = "control.quit";

}  // namespace velumetra::shell
