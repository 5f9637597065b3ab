"""With « Tous les écrans » every flash shows on every monitor at once, at the same cell of each (a
share of that monitor's own size), from one overlay over the box of all monitors that still lets
clicks through and stays above; it follows a monitor unplugged and plugged in again while it
flashes. « Écran principal », the default, keeps the flashes on the primary monitor.

Xvfb and Xephyr show GDK a single monitor whatever RandR is told, so this desktop is an X server
with the dummy video driver, whose outputs RandR switches on and off as monitors plugged in or out.
That server runs as root only (it reads its configuration from a path of ours)."""

import os
import re

import pytest

from harness import Desktop, choose_screens, only_cell, wait_until
from screen_probe import ScreenProbe

XORG = "/usr/lib/xorg/Xorg"
XORG_CONFIG = """
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 4096 2048
  EndSubSection
EndSection
"""

# Two monitors of different sizes side by side: (x, y, width, height).
PRIMARY = (0, 0, 1280, 800)
SECOND = (1280, 0, 1024, 768)
BOTH = {"x": 0, "y": 0, "width": 2304, "height": 800}
PRIMARY_FRAME = {"x": 0, "y": 0, "width": 1280, "height": 800}
# The lower right cell: beside the control window, which the window manager centres on the primary.
CELL = 5
CELL_SHARE = (0.8, 0.68)
MONITOR = re.compile(r"(\d+)/\d+x(\d+)/\d+\+(-?\d+)\+(-?\d+)")

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="the dummy-driver X server runs as root")


class TwoMonitorDesktop(Desktop):
    def _x_server(self, displayfd):
        config = self.root / "xorg.conf"
        config.write_text(XORG_CONFIG)
        return [XORG, "-displayfd", str(displayfd), "-config", str(config),
                "-logfile", str(self.root / "xorg.log"), "-noreset", "-nolisten", "tcp", "-novtswitch"]

    def _start_display(self):
        super()._start_display()
        x, y, width, height = PRIMARY
        self.run(["xrandr", "--output", "DUMMY0", "--mode", f"{width}x{height}", "--pos", f"{x}x{y}",
                  "--primary"])
        self.plug_second()

    def monitors(self):
        listed = self.run(["xrandr", "--listmonitors"], check=False)
        return sorted((int(x), int(y), int(w), int(h)) for w, h, x, y in MONITOR.findall(listed))

    def plug_second(self):
        x, y, width, height = SECOND
        # The dummy outputs start with no mode of their own; adding one twice is refused, harmlessly.
        self.run(["xrandr", "--addmode", "DUMMY1", f"{width}x{height}"], check=False)
        self.run(["xrandr", "--output", "DUMMY1", "--mode", f"{width}x{height}", "--pos", f"{x}x{y}"])
        wait_until(lambda: self.monitors() == [PRIMARY, SECOND], 10, what="the second monitor")

    def unplug_second(self):
        self.run(["xrandr", "--output", "DUMMY1", "--off"])
        wait_until(lambda: self.monitors() == [PRIMARY], 10, what="the second monitor gone")


def cell_region(monitor, half_width=100, half_height=20):
    x, y, width, height = monitor
    centre_x, centre_y = x + int(width * CELL_SHARE[0]), y + int(height * CELL_SHARE[1])
    return (centre_x - half_width, centre_y - half_height, 2 * half_width, 2 * half_height)


def overlay_frame(desktop):
    windows = desktop.find_windows("^overlay$")
    return desktop.geometry(windows[0]) if windows else None


def wait_frame(desktop, frame, what):
    wait_until(lambda: overlay_frame(desktop) == frame, 20, what=f"{what}: {overlay_frame(desktop)}")


def in_settings(driven, script, *args):
    return driven.in_page("main", script, *args)


def set_field(driven, element_id, value):
    in_settings(driven, """
const field = document.getElementById(arguments[0]);
field.value = arguments[1];
field.dispatchEvent(new Event('input', { bubbles: true }));""", element_id, value)


def flash_now(driven):
    in_settings(driven, "document.getElementById('test-now').click()")


def together(a, b, probe_a, probe_b, slack_ms=50):
    """Two runs of one flash on two monitors: on the screen at the same time, give or take what a
    probe could not see."""
    blind = max(probe_a.blind_during(a["from"] - slack_ms, a["to"]),
                probe_b.blind_during(b["from"] - slack_ms, b["to"]))
    return abs(a["from"] - b["from"]) <= slack_ms + blind and abs(a["to"] - b["to"]) <= slack_ms + blind


def test_every_screen_shows_each_flash_at_once_at_its_own_cell():
    with TwoMonitorDesktop() as desktop:
        with desktop.driven_app() as driven:
            wait_frame(desktop, PRIMARY_FRAME, "the overlay over the primary monitor")
            wait_until(lambda: driven.in_page("overlay", "return document.readyState") == "complete",
                       what="the overlay page")
            only_cell(driven, CELL)
            with ScreenProbe(desktop, [cell_region(PRIMARY)]) as primary, \
                    ScreenProbe(desktop, [cell_region(SECOND)]) as second:
                # The default: the primary monitor alone, and the second probe would see a flash there.
                flash_now(driven)
                primary.wait_for(lambda p: len(p.shown) >= 1, what="a flash on the primary monitor")
                second.watch_until(primary.shown[0]["to"] + 300)
                assert second.shown == [], "« Écran principal » flashed on the second monitor"

            choose_screens(driven, "all")
            wait_frame(desktop, BOTH, "the overlay over both monitors")
            wait_until(lambda: driven.in_page("overlay", "return [innerWidth, innerHeight]") == [2304, 800],
                       20, what="the overlay page laid out over both monitors")
            state = desktop.window_state(desktop.find_windows("^overlay$")[0])
            assert "_NET_WM_STATE_ABOVE" in state, state
            # Fresh baselines over the grown overlay (the compositor may show its new part black for
            # a frame before the page first paints it).
            with ScreenProbe(desktop, [cell_region(PRIMARY)]) as primary, \
                    ScreenProbe(desktop, [cell_region(SECOND)]) as second:
                flash_now(driven)
                primary.wait_for(lambda p: len(p.shown) >= 1, what="the flash on the primary monitor")
                second.wait_for(lambda p: any(together(primary.shown[0], run, primary, second) for run in p.shown),
                                what="its twin on the second monitor")

            # Still click-through over both monitors: the control window gets the click.
            rect = in_settings(driven, """
const box = document.getElementById('power').getBoundingClientRect();
return { x: box.x + box.width / 2, y: box.y + box.height / 2 };""")
            main = desktop.geometry(desktop.find_windows("^Velumetra$")[0])
            desktop.click(main["x"] + int(rect["x"]), main["y"] + int(rect["y"]))
            wait_until(lambda: in_settings(driven, "return document.getElementById('power').getAttribute('aria-checked')") == "true",
                       10, what="the click to reach the power switch through the overlay")


def test_the_overlay_follows_a_monitor_unplugged_and_plugged_in_while_it_flashes():
    with TwoMonitorDesktop() as desktop:
        with desktop.driven_app() as driven:
            wait_frame(desktop, PRIMARY_FRAME, "the overlay over the primary monitor")
            only_cell(driven, CELL)
            choose_screens(driven, "all")
            set_field(driven, "min-interval", "1")
            set_field(driven, "max-interval", "1")
            in_settings(driven, "document.getElementById('test-mode').click()")  # flashes of 550 ms
            wait_frame(desktop, BOTH, "the overlay over both monitors")
            in_settings(driven, "document.getElementById('power').click()")

            desktop.unplug_second()
            wait_frame(desktop, PRIMARY_FRAME, "the overlay over the one monitor left")
            with ScreenProbe(desktop, [cell_region(PRIMARY)]) as primary:
                primary.wait_for(lambda p: len(p.shown) >= 1, timeout=20,
                                 what="a flash on the primary monitor with the second unplugged")

            desktop.plug_second()
            wait_frame(desktop, BOTH, "the overlay over both monitors again")
            with ScreenProbe(desktop, [cell_region(PRIMARY)]) as primary, \
                    ScreenProbe(desktop, [cell_region(SECOND)]) as second:
                second.wait_for(lambda p: len(p.shown) >= 2, timeout=20,
                                what="flashes on the monitor plugged in again")
                primary.watch_until(second.shown[1]["to"] + 100)
                # Each flash on the second monitor came with its twin on the primary one.
                for run in second.shown[:2]:
                    twins = [seen for seen in primary.shown if together(seen, run, primary, second)]
                    assert twins, (run, primary.shown)
