"""On a wlroots compositor (headless sway) the full-screen pause follows the compositor's list of
toplevel windows: a native Wayland window that sway makes full screen holds the scheduled flashes
back while it is in front, and they come back when it leaves full screen or closes. Counted in the
overlay page as on X11 (held_flashes.py)."""

import pytest

from harness import stop_process, wait_until
from held_flashes import after_full_screen_and_back, held_back, resumed
from wayland_desktop import WaylandDesktop

APP_ID = "velumetra-full-screen-test"
# A native Wayland window and nothing else: GTK names its application id after the program name.
CLIENT = f"""
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
GLib.set_prgname("{APP_ID}")
window = Gtk.Window(title="{APP_ID}")
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
"""


@pytest.fixture(scope="module")
def desktop():
    with WaylandDesktop() as running:
        yield running


class FullScreenWindow:
    """The native window, made full screen and focused by sway on request."""

    def __init__(self, desktop: WaylandDesktop):
        self.desktop = desktop
        self.process = desktop._spawn(["/usr/bin/python3", "-c", CLIENT],
                                      env=dict(desktop.env, GDK_BACKEND="wayland"))
        wait_until(self.node, 20, what="the test window in sway's tree")
        self.criteria = f'[app_id="^{APP_ID}$"]'

    def node(self):
        found = [node for node in self.desktop.toplevels() if node.get("app_id") == APP_ID]
        return found[0] if found else None

    def full_screen(self, on: bool):
        self.desktop.sway(self.criteria, "fullscreen", "enable" if on else "disable")
        wait_until(lambda: (self.node()["fullscreen_mode"] != 0) == on, 10,
                   what=f"sway to {'enter' if on else 'leave'} full screen")
        if on:
            self.desktop.sway(self.criteria, "focus")
            wait_until(lambda: self.node()["focused"], 10, what="the test window focused")

    def close(self):
        stop_process(self.process, timeout=5)


def test_a_full_screen_window_holds_flashes_back_until_it_leaves_or_closes(desktop):
    with after_full_screen_and_back(desktop, FullScreenWindow) as (driven, window, back):
        # In full screen again, then closed: the pause goes with the window.
        window.full_screen(True)
        held = held_back(driven, back)
        window.close()
        resumed(driven, held, "after the full-screen window closed")
