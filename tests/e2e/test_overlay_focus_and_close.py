"""The overlay in the real program never takes the keyboard focus and refuses to
be closed: the control window keeps the focus, and a window manager's close of
the overlay leaves it on screen, flashing."""

import pytest

from harness import wait_until

FLASHED = "return document.getElementById('flash').textContent"
FLASH_HIDDEN = "return document.getElementById('flash').style.opacity === '0'"


def window(desktop, name):
    found = wait_until(lambda: desktop.find_windows(f"^{name}$"), 20, what=f"the {name} window")
    assert len(found) == 1, found
    return found[0]


def focused_window(desktop):
    """The window holding the X input focus (the window manager's active-window hint can lag)."""
    return int(desktop.run(["xdotool", "getwindowfocus"]).strip())


def test_after_start_up_the_control_window_has_the_focus(desktop, driven):
    control, overlay = window(desktop, "Velumetra"), window(desktop, "overlay")
    wait_until(lambda: focused_window(desktop) == control, 10, what="the control window to have the focus")
    hints = desktop.run(["xprop", "-id", str(overlay), "WM_HINTS"])
    assert "accepts input or input focus: False" in hints, hints


def test_hiding_the_control_window_gives_the_overlay_no_focus(desktop, driven):
    control, overlay = window(desktop, "Velumetra"), window(desktop, "overlay")
    desktop.run(["wmctrl", "-i", "-c", hex(control)])
    wait_until(lambda: control not in desktop.find_windows("^Velumetra$"), 20, what="the control window hidden")
    wait_until(lambda: focused_window(desktop) != control, 10, what="the focus to leave the hidden window")
    assert focused_window(desktop) != overlay


def test_a_window_manager_close_leaves_the_overlay_flashing(desktop, driven):
    overlay = window(desktop, "overlay")
    desktop.run(["wmctrl", "-i", "-c", hex(overlay)])
    # A test flash shown and ended after the close: its half second is far longer than the
    # window manager and the program take to act on a close request.
    driven.in_page("main", "document.getElementById('test-now').click()")
    wait_until(lambda: driven.in_page("overlay", FLASHED), 10, what="a test flash after the close")
    wait_until(lambda: driven.in_page("overlay", FLASH_HIDDEN), 10, what="the test flash to end")
    assert overlay in desktop.find_windows("^overlay$"), "the overlay is still mapped"
