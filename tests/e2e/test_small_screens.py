"""The control window on screens of every height: 500 x 780 where that fits, frame included, and
otherwise the work area's height, with its views scrolling to their last control; fitted again
when a panel comes or goes, the window manager's title bars grow or the screen shrinks."""

from __future__ import annotations

import subprocess
from pathlib import Path

import pytest

from harness import Desktop, wait_until
from resizable_desktop import ResizableDesktop

LAST_OF_EACH_VIEW = """
const scroller = document.querySelector(arguments[0]);
scroller.scrollTop = scroller.scrollHeight;
const last = scroller.lastElementChild.getBoundingClientRect();
const box = scroller.getBoundingClientRect();
const foot = document.querySelector('#view-messages .foot-note').getBoundingClientRect();
return {innerHeight, scrolls: scroller.scrollHeight > scroller.clientHeight,
        lastInside: last.bottom <= box.bottom + 1 && box.bottom <= innerHeight,
        footInside: foot.height === 0 || foot.bottom <= innerHeight};
"""
SHOW_SETTINGS = "document.getElementById('to-settings').click()"
SETTINGS_SHOWN = "return document.getElementById('view-settings').classList.contains('is-active')"


class Panel:
    """A dock along the bottom edge that reserves its height, as a desktop's panel does."""

    def __init__(self, desktop: Desktop, height: int):
        self.desktop = desktop
        self.height = height
        self.process = None

    def __enter__(self):
        if not self.height:
            return self
        width, screen_height = self.desktop.screen
        self.process = subprocess.Popen(["xev", "-geometry", f"{width}x{self.height}+0+{screen_height - self.height}",
                                         "-name", "panel"], env=self.desktop.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = wait_until(lambda: self.desktop.find_windows("^panel$"), 30, what="the panel")[0]
        strut = [0, 0, 0, self.height, 0, 0, 0, 0, 0, 0, 0, width - 1]
        self.desktop.run(["xprop", "-id", str(window), "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
                          "_NET_WM_STRUT_PARTIAL", ",".join(map(str, strut))])
        wait_until(lambda: self.desktop.work_area()[3] == screen_height - self.height, 15,
                   what="the window manager to leave the panel out of the work area")
        return self

    def __exit__(self, *exc):
        if self.process:
            self.process.terminate()
            self.process.wait()


@pytest.mark.parametrize("screen, panel, fits", [
    ((1366, 768), 40, False),   # a laptop with a panel: 728 high for the window and its title bar
    ((1024, 700), 0, False),
    ((1280, 1024), 30, True),
])
def test_the_control_window_keeps_inside_the_work_area(screen, panel, fits):
    with Desktop(screen=screen) as desktop, Panel(desktop, panel), desktop.driven_app() as driven:
        area_x, area_y, area_width, area_height = desktop.work_area()
        window = wait_until(lambda: desktop.find_windows("^Velumetra$"), what="the control window")[0]
        left, right, top, bottom = desktop.frame_extents(window)
        wanted_height = 780 if fits else area_height - top - bottom

        def settled():
            box = desktop.geometry(window)
            return box if (box["width"], box["height"]) == (500, wanted_height) else None
        try:
            box = wait_until(settled, 20, what=f"the control window at 500 x {wanted_height}")
        except TimeoutError:
            raise AssertionError(f"work area {area_width} x {area_height} at {area_x},{area_y}, frame "
                                 f"{left, right, top, bottom}: the window is {desktop.geometry(window)}") from None
        frame_top, frame_bottom = box["y"] - top, box["y"] + box["height"] + bottom
        assert area_y <= frame_top and frame_bottom <= area_y + area_height, (box, desktop.work_area())
        assert abs(box["x"] + 250 - (area_x + area_width // 2)) <= 2, box
        hints = desktop.window_state(window)
        assert f"minimum size: 500 by {wanted_height}" in hints and f"maximum size: 500 by {wanted_height}" in hints

        def whole(scroller):
            # Asked until the view's entrance animation has ended.
            seen = []
            try:
                return wait_until(lambda: (seen.append(driven.in_page("main", LAST_OF_EACH_VIEW, scroller)) or
                                           (seen[-1]["lastInside"] and seen[-1]["footInside"] and seen[-1])),
                                  10, what=f"the end of {scroller} inside the window")
            except TimeoutError:
                raise AssertionError(f"{scroller}: {seen[-1]}") from None

        messages = whole("#msg-list")
        assert messages["innerHeight"] == wanted_height
        driven.in_page("main", SHOW_SETTINGS)
        wait_until(lambda: driven.in_page("main", SETTINGS_SHOWN), 10, what="the settings view")
        settings = whole(".settings-scroll")
        if not fits:
            assert settings["scrolls"], "the settings scroll in a window shorter than 780"


def fit_seen(desktop: Desktop, window: int) -> str | None:
    """What is wrong with the window's fit in the work area as it is now, or None: as tall as
    fits with its frame (780 at most), its frame and title bar wholly inside."""
    area_x, area_y, area_width, area_height = desktop.work_area()
    left, right, top, bottom = desktop.frame_extents(window)
    box = desktop.geometry(window)
    wanted = min(780, area_height - top - bottom)
    frame = (box["x"] - left, box["y"] - top, box["x"] + box["width"] + right, box["y"] + box["height"] + bottom)
    inside = (area_x <= frame[0] and area_y <= frame[1] and frame[2] <= area_x + area_width
              and frame[3] <= area_y + area_height)
    if box["height"] == wanted and box["width"] == 500 and inside:
        return None
    return (f"the window is {box['width']} x {box['height']} (wanted 500 x {wanted}), its frame spans "
            f"{frame}, the work area {area_x, area_y, area_x + area_width, area_y + area_height}")


def larger_title_bars(desktop: Desktop):
    """openbox told to draw its title bars in a 20 pt font instead of 8 pt: every frame grows."""
    window = desktop.find_windows("^Velumetra$")[0]
    before = desktop.frame_extents(window)
    rc = Path("/etc/xdg/openbox/rc.xml").read_text().replace("<size>8</size>", "<size>20</size>")
    folder = desktop.root / "home/.config/openbox"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "rc.xml").write_text(rc)
    desktop.run(["openbox", "--reconfigure"])
    wait_until(lambda: desktop.frame_extents(window)[2] > before[2], 15, what="taller title bars")


def test_the_control_window_is_fitted_again_as_its_desktop_changes():
    with ResizableDesktop(screen=(1280, 800)) as desktop:
        app = desktop.start_app()
        window = wait_until(lambda: desktop.find_windows("^Velumetra$"), 20, what="the control window")[0]
        seen = []

        def fitted(step):
            try:
                wait_until(lambda: not seen.append(fit_seen(desktop, window)) and seen[-1] is None, 20,
                           what=step)
            except TimeoutError:
                raise AssertionError(f"{step}: {seen[-1]}") from None

        try:
            fitted("at start")
            with Panel(desktop, 40):
                fitted("after a panel took the bottom 40 px")
                larger_title_bars(desktop)
                fitted("after the title bars grew")
                desktop.set_mode(1024, 768)
                fitted("after the screen shrank to 1024 x 768")
            fitted("after the panel went")
        finally:
            app.stop()
