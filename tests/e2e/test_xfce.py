"""The real program on XFCE: xfwm4 with its compositor and a 32-pixel panel along the top. The
overlay covers the whole screen whatever the panel reserves, so a long flash in the bottom row
lies whole on the screen, as seen on the screen itself; and the tray icon shows in the panel's
notification area and answers clicks there."""

import pytest
from PIL import ImageChops

from harness import wait_until
from kept_files import one_message_at
from screen_probe import ScreenProbe
from xfce_desktop import PANEL_SIZE, XfceDesktop

LONG_TEXT = ("Je rayonne de calme, de confiance et de gratitude envers la vie chaque jour " * 30)[:1999] + "."
# The panel's right end, where its notification area lies.
TRAY_AREA = (1280 - 200, 0, 1280, PANEL_SIZE)


@pytest.fixture(scope="module")
def desktop():
    with XfceDesktop() as running:
        running.tray_before = running.screenshot().crop(TRAY_AREA)
        yield running


def test_the_overlay_covers_the_whole_screen_whatever_the_panel_reserves(desktop, driven):
    assert desktop.work_area()[1] > 0, "the panel reserves nothing"
    overlay = wait_until(lambda: desktop.find_windows("^overlay$"), what="the overlay")[0]
    wait_until(lambda: desktop.geometry(overlay) == {"x": 0, "y": 0, "width": 1280, "height": 800}, 10,
               what=f"the overlay over the whole screen (it lies at {desktop.geometry(overlay)})")


def test_a_long_flash_in_the_bottom_row_lies_whole_on_the_screen(desktop, driven):
    one_message_at(desktop, driven, LONG_TEXT, 3)
    # The text, cut to the lines that fit, reaches down to the screen's margin: its last lines lie
    # in the first band, and nothing of it in the screen's last rows, below the margin (both left of the
    # control window, which changes as it is clicked).
    # One probe each: a probe reports one run at a time, whichever of its rectangles showed first.
    with ScreenProbe(desktop, [(20, 700, 340, 70)]) as last_lines, \
            ScreenProbe(desktop, [(20, 790, 340, 10)]) as below_margin:
        driven.in_page("main", "document.getElementById('test-now').click()")
        last_lines.wait_for(lambda p: p.shown, 20, what="the flash's last lines on the screen")
        below_margin.watch_until(last_lines.shown[0]["to"] + 200)
    assert below_margin.shown == [], "the flash reached below the screen's margin"


def test_the_tray_icon_shows_in_the_panel_and_answers_clicks_there(desktop, driven):
    def icon_box():
        now = desktop.screenshot().crop(TRAY_AREA)
        return ImageChops.difference(now, desktop.tray_before).getbbox()
    box = wait_until(icon_box, 20, what="the icon in the panel's notification area")
    point = (TRAY_AREA[0] + (box[0] + box[2]) // 2, TRAY_AREA[1] + (box[1] + box[3]) // 2)
    control = wait_until(lambda: desktop.find_windows("^Velumetra$"), what="the control window")[0]
    desktop.click(*point)
    wait_until(lambda: control not in desktop.find_windows("^Velumetra$"), 10, what="the click to hide the window")
    desktop.click(*point)
    wait_until(lambda: control in desktop.find_windows("^Velumetra$"), 10, what="the click to show it again")
