"""A sway desktop as its users have it: headless sway with its own title bars and borders, and
waybar along the top edge (a 30 px bar holding its tray, a real StatusNotifierItem host) from
a configuration file in the test's home. More bars can be put along any edge for a while.

    with SwayWaybarDesktop() as desktop:          # or the `sway_waybar` fixture, one per file
        app = desktop.start_app()
        top, bottom = desktop.frame(desktop.toplevels()[0])
        with desktop.bar("bottom", 60):
            desktop.usable_area()                 # what sway leaves to windows
"""

from __future__ import annotations

import contextlib
import json
import subprocess

from harness import stop_process, wait_until
from wayland_desktop import WaylandDesktop

BAR_HEIGHT = 30
BAR_BACKGROUND = (0x2b, 0x3e, 0x50)
TRAY_ICON_SIZE = 22
# sway's own window decorations, as installed: only the output is set.
SWAY_CONFIG = """\
output {output} mode {width}x{height} position 0 0
xwayland disable
"""
BAR_STYLE = """\
* { font-family: "DejaVu Sans"; font-size: 13px; border: none; border-radius: 0; }
window#waybar { background: #2b3e50; color: #ffffff; }
#tray { padding: 0 8px; }
"""


class SwayWaybarDesktop(WaylandDesktop):
    sway_config = SWAY_CONFIG

    def __init__(self, screen=(1280, 800)):
        super().__init__(screen)
        self._bars: dict[str, subprocess.Popen] = {}

    def __enter__(self):
        super().__enter__()
        try:
            config = self.root / "home/.config/waybar"
            config.mkdir(parents=True)
            (config / "style.css").write_text(BAR_STYLE)
            self._start_bar("top", BAR_HEIGHT, tray=True)
            wait_until(lambda: "org.kde.StatusNotifierWatcher" in self.bus_names(), 20,
                       what="waybar's tray on the session bus")
        except BaseException:
            self.close()
            raise
        return self

    # --- bars ---------------------------------------------------------------------------
    def _start_bar(self, position: str, height: int, tray=False):
        config = self.root / "home/.config/waybar"
        name = "config" if position == "top" else f"config-{position}"
        (config / name).write_text(json.dumps({
            "layer": "top", "position": position, "height": height, "output": self.output,
            "modules-left": [], "modules-center": [], "modules-right": ["tray"] if tray else [],
            "tray": {"icon-size": TRAY_ICON_SIZE, "spacing": 8}}))
        before = self.usable_area()
        self._bars[position] = self._spawn(
            ["waybar", "-c", str(config / name), "-s", str(config / "style.css")],
            stdout=(self.root / f"waybar-{position}.log").open("w"), stderr=subprocess.STDOUT)
        wait_until(lambda: self.usable_area() != before, 20, what=f"sway to leave room for the {position} bar")

    @contextlib.contextmanager
    def bar(self, position: str, height: int):
        """One more bar, along the bottom, left or right edge, for the time of the block."""
        self._start_bar(position, height)
        try:
            yield
        finally:
            before = self.usable_area()
            stop_process(self._bars.pop(position))
            wait_until(lambda: self.usable_area() != before, 20, what=f"sway to give the {position} bar's room back")

    def bus_names(self) -> str:
        return self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"], check=False)

    # --- what sway says -------------------------------------------------------------------
    def usable_area(self) -> dict:
        """The part of the output sway leaves to windows: the workspace's box."""
        for workspace in self.sway(message_type="get_workspaces"):
            if workspace["output"] == self.output and workspace["visible"]:
                return workspace["rect"]
        raise RuntimeError("no workspace on the output")

    @staticmethod
    def frame(node: dict) -> tuple[int, int]:
        """Top and bottom of a floating window with sway's frame: its title bar's top and its
        bottom border's foot. sway's `rect` holds the content and borders, the title bar
        (`deco_rect`) lies right above it; for a moment after a window maps, `rect` holds the
        title bar too and `deco_rect` is empty. The content's own size is `geometry`."""
        rect = node["rect"]
        return rect["y"] - node["deco_rect"]["height"], rect["y"] + rect["height"]

    # --- what the bar shows -----------------------------------------------------------------
    def bar_shot(self):
        width, _ = self.screen
        return self.screenshot().crop((0, 0, width, BAR_HEIGHT))


def changed_box(before, after, within=None, threshold=30):
    """The smallest box (left, top, right, bottom) holding every pixel that changed between two
    pictures of the same size, looked for inside `within` (a box) if given; None if none did."""
    from PIL import ImageChops
    within = within or (0, 0, *before.size)
    difference = ImageChops.difference(before.crop(within), after.crop(within)).convert("L")
    box = difference.point(lambda value: 255 if value > threshold else 0).getbbox()
    if not box:
        return None
    return (box[0] + within[0], box[1] + within[1], box[2] + within[0], box[3] + within[1])
