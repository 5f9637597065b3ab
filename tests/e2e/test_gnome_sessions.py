"""The real program on GNOME's window manager and compositor, mutter, in both of GNOME's sessions:
Wayland (nested, the program an XWayland client) and X11 (mutter managing the Xvfb). Beneath the
overlay lie a maximised window (a native Wayland one in the Wayland session) and a small X11
window. The overlay is never taken for a full-screen program; every click and drag reaches the
windows beneath it, inside and on their title bars, and moves the keyboard focus; its flashes
show above them; and mutter has nothing to say about it."""

import pytest

from harness import only_cell, set_control, wait_until
from mutter_desktop import MutterWaylandDesktop, MutterX11Desktop
from screen_probe import CELLS, ScreenProbe

SESSIONS = {"wayland": (MutterWaylandDesktop, "wayland"), "x11": (MutterX11Desktop, "x11")}

# The small X11 window's frame, right of the centred control window: cell 5 of the flash grid
# falls inside it.
SMALL_AT = (860, 300)
SMALL_SIZE = (400, 300)
# A point of the maximised window that no other window covers (the control window lies in the
# middle, the small window on the right).
BACKGROUND_POINT = (200, 650)


@pytest.fixture(scope="module", params=sorted(SESSIONS))
def session(request):
    return request.param


@pytest.fixture(scope="module")
def desktop(session):
    desktop_class, _ = SESSIONS[session]
    with desktop_class() as running:
        yield running


@pytest.fixture(scope="module")
def beneath(session, desktop, driven):
    """The windows under the overlay once the program runs: (maximised, small)."""
    _, backend = SESSIONS[session]
    background = desktop.start_client(backend, "background", 1280, 800, maximised=True)
    # Kept above, so that a click on the maximised window does not raise that one over it.
    small = desktop.start_client("x11", "small", *SMALL_SIZE, above=True)
    window = wait_until(lambda: desktop.find_windows("^small$"), what="the small window")[0]
    desktop.run(["xdotool", "windowmove", str(window), str(SMALL_AT[0]), str(SMALL_AT[1])])
    wait_until(lambda: desktop.geometry(window)["x"] == SMALL_AT[0], what="the small window in its place")
    return background, small, window


def click_and_type(desktop, client, point, letter):
    """Clicks at `point`, waits for the client to have the press and the focus, then types."""
    presses = client.presses()
    desktop.click(*point)
    wait_until(lambda: client.presses() > presses, 10, what=f"the click at {point}")
    wait_until(client.focused, 10, what=f"the keyboard focus after the click at {point}")
    desktop.type(letter)
    wait_until(lambda: client.keys().endswith(letter), 10, what=f"the key {letter!r} after the click at {point}")


def test_the_overlay_is_no_full_screen_window(desktop, driven):
    overlay = wait_until(lambda: desktop.find_windows("^overlay$", visible_only=False), what="the overlay")[0]
    state = desktop.run(["xprop", "-id", str(overlay), "_NET_WM_STATE"], check=False)
    assert "_NET_WM_STATE_FULLSCREEN" not in state, state


def test_clicks_and_keys_reach_the_windows_beneath_and_the_focus_follows(desktop, beneath):
    background, small, window = beneath
    inside = (SMALL_AT[0] + SMALL_SIZE[0] // 2, SMALL_AT[1] + 180)
    # Back and forth, so that each window must win the focus from the other.
    click_and_type(desktop, background, BACKGROUND_POINT, "a")
    click_and_type(desktop, small, inside, "b")
    assert not background.focused()
    click_and_type(desktop, background, BACKGROUND_POINT, "c")
    assert not small.focused()


def test_a_drag_on_a_title_bar_beneath_moves_its_window(desktop, beneath):
    _, _, window = beneath
    before = desktop.geometry(window)
    _, _, title_height, _ = desktop.frame_extents(window)
    title = (before["x"] + SMALL_SIZE[0] // 2, before["y"] - title_height // 2)
    desktop.drag(title, (title[0] - 120, title[1] + 60))
    wait_until(lambda: desktop.geometry(window)["x"] <= before["x"] - 100, 10, what="the window to follow the drag")
    desktop.run(["xdotool", "windowmove", str(window), str(SMALL_AT[0]), str(SMALL_AT[1])])
    wait_until(lambda: desktop.geometry(window)["x"] == SMALL_AT[0], what="the small window back in its place")


def test_a_flash_shows_above_the_windows_beneath(desktop, driven, beneath):
    _, _, window = beneath
    cell = 5
    x, y = CELLS[cell]
    box = desktop.geometry(window)
    assert box["x"] < x - 100 and x + 100 < box["x"] + box["width"] and box["y"] < y < box["y"] + box["height"]
    only_cell(driven, cell)
    # Red, to stand out from the white window whatever the outline.
    set_control(driven, "color", "#ff0000")
    with ScreenProbe(desktop, [(x - 100, y - 20, 200, 40)]) as probe:
        driven.in_page("main", "document.getElementById('test-now').click()")
        probe.wait_for(lambda p: p.shown, 20, what="the test flash on the screen")
    only_cell(driven, 0)


def test_mutter_says_nothing_of_the_overlay(desktop, beneath):
    # Last in the file: after the start-up, the clicks, the drags and a flash.
    assert desktop.overlay_warnings() == []
