"""The page process of the real program killed while it runs: each window's page
is loaded again in a new process, the crash is said on standard error, and what
the user had running comes back: the overlay flashes again, with no new order,
and the control page shows its switch on.

Started without WebDriver, which ends its session when a page process dies; what
the new overlay page gets back is checked in the event bus's unit tests."""

import os
import signal

from PIL import ImageChops, ImageGrab

from harness import set_control, wait_until, web_processes
from kept_files import kept_settings
from screen_probe import ScreenProbe, flash_regions


def header_of_control_window(desktop):
    """The right of the control page's header, where the power switch and its label are drawn
    (the title beside them may be drawn again a pixel apart)."""
    box = desktop.geometry(desktop.find_windows("^Velumetra$")[0])
    region = (box["x"] + box["width"] // 2, box["y"], box["x"] + box["width"], box["y"] + 90)
    return ImageGrab.grab(xdisplay=desktop.env["DISPLAY"]).crop(region).convert("L")


def looks_alike(shown, expected):
    """The same drawing: a page drawn again may differ by a few levels where it blends edges,
    while the switch and its label, turned, differ by far more in hundreds of pixels."""
    return sum(1 for level in ImageChops.difference(shown, expected).getdata() if level > 40) < 20


# Said by the control page once its controls answer; its pages' console lines reach standard
# error with PAGE_CONSOLE.
CONTROL_READY = "[velumetra] control ready"
PAGE_CONSOLE = {"VELUMETRA_PAGE_CONSOLE": "1"}


def settled_header(desktop, differs_from, timeout, what):
    """The header once it differs from each of `differs_from` and is the same in two looks: the
    window's background can be painted before the switch and its label, and the switch slides."""
    def settled():
        shown = header_of_control_window(desktop)
        if max(shown.getdata()) <= 100 or any(looks_alike(shown, other) for other in differs_from):
            return None
        return shown if looks_alike(header_of_control_window(desktop), shown) else None
    return wait_until(settled, timeout, interval=0.1, what=what)


def turn_power_on(desktop, app):
    """The user's way: Tab to the switch, Space; then a click beside it, so that no focus ring
    is part of what the header shows, and what changed there is the switch.

    Each key goes once the one before it shows: the engine moves the focus a Tab asks for in its
    own time, and a Space sent before it has does not reach the switch. And the switch is
    on only once its focus ring is gone too: a header that differs only by the ring is not it."""
    wait_until(lambda: CONTROL_READY in app.stderr(), 30, what="the control page ready")
    window = desktop.find_windows("^Velumetra$")[0]
    desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
    stopped = settled_header(desktop, (), 30, "the control page's header drawn")
    desktop.run(["xdotool", "key", "--clearmodifiers", "Tab"])
    focused = settled_header(desktop, (stopped,), 10, "the focus ring on the power switch")
    desktop.run(["xdotool", "key", "--clearmodifiers", "space"])
    turned = settled_header(desktop, (focused, stopped), 10, "the power switch turned by Space")
    box = desktop.geometry(window)
    desktop.click(box["x"] + box["width"] // 2, box["y"] + box["height"] - 20)
    settled_header(desktop, (turned, focused, stopped), 10, "the power switch to show it is on")
    return stopped


def store_shortest_pauses(desktop):
    """A first run under WebDriver leaves settings that pause a second between flashes, the
    shortest there is: the flashes this test waits for then come within seconds, not the first
    start's 8 to 12 each."""
    with desktop.ready_app(painted=False) as driven:
        for field in ("min-interval", "max-interval"):
            set_control(driven, field, "1")

        def stored():
            settings = kept_settings(desktop) or {}
            return settings.get("minInterval") == 1 and settings.get("maxInterval") == 1
        wait_until(stored, 10, what="the one-second pauses stored")


def wait_flash(desktop, timeout, what):
    # Flashes last 12 ms: the probe sees them.
    with ScreenProbe(desktop, flash_regions()) as probe:
        probe.wait_for(lambda p: p.shown, timeout=timeout, what=what)


def test_killed_page_process_is_replaced_and_said(desktop):
    store_shortest_pauses(desktop)
    app = desktop.start_app(extra_env=PAGE_CONSOLE)
    try:
        # Pages first: a process killed before its page has loaded is not the case here.
        desktop.wait_control_window_painted()
        stopped = turn_power_on(desktop, app)
        wait_flash(desktop, 40, "a flash once the power switch is on")
        running = header_of_control_window(desktop)
        assert not looks_alike(running, stopped), "the switch shows it is on"
        # Both pages share one process: killing it takes both down at once.
        first = wait_until(lambda: web_processes(app.pid), 30, what="the page process")
        assert len(first) == 1, f"both pages should share one page process, found {sorted(first)}"
        for pid in first:
            os.kill(pid, signal.SIGKILL)
        wait_until(lambda: web_processes(app.pid) - first, 30, what="a new page process")
        for label in ("main", "overlay"):
            wait_until(lambda: f"[velumetra] {label} window: its page process crashed; loading its page again"
                       in app.stderr(), 10, what=f"the {label} window's crash on standard error")
        assert app.process.poll() is None
        assert not (web_processes(app.pid) & first)
        # No order is sent again: the overlay flashes from what it was last told.
        wait_flash(desktop, 40, "a flash from the overlay's new page")
        wait_until(lambda: looks_alike(header_of_control_window(desktop), running), 30, interval=0.2,
                   what="the new control page to show the switch on")
    finally:
        app.stop()
