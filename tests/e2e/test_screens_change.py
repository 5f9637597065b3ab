"""The overlay follows the primary screen when its size changes, with no restart, and stays
click-through in its new frame.

Xvfb cannot change its screen size, so the X11 case runs on Xephyr (nested in the desktop's
Xvfb), whose screen RandR can resize as a real monitor's resolution changes."""

import os

import pytest

from harness import Desktop, wait_until

HOST = (1600, 1200)


class ResizableDesktop(Desktop):
    """A Desktop whose screen is an Xephyr window on the Xvfb display, resizable with RandR."""

    def _start_display(self):
        requested = self.screen
        self.screen = HOST
        super()._start_display()
        self.screen = requested
        read_end, write_end = os.pipe()
        width, height = requested
        self._spawn(["Xephyr", "-displayfd", str(write_end), "-screen", f"{width}x{height}",
                     "-resizeable", "-nolisten", "tcp", "+extension", "RANDR"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xephyr did not start")
        self.env["DISPLAY"] = f":{number}"

    def set_mode(self, width, height):
        self.run(["xrandr", "-s", f"{width}x{height}"])
        wait_until(lambda: f"current {width} x {height}" in self.run(["xrandr"], check=False), 10,
                   what="the new screen size")


def overlay_frame(desktop):
    windows = desktop.find_windows("^overlay$")
    return desktop.geometry(windows[0]) if windows else None


def power_state(driven):
    return driven.in_page("main", "return document.getElementById('power').getAttribute('aria-checked')")


def click_power_through_overlay(desktop, driven, client_of_main):
    rect = driven.in_page("main", """
const box = document.getElementById('power').getBoundingClientRect();
return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
""")
    x, y = client_of_main()
    before = power_state(driven)
    desktop.click(x + int(rect["x"]), y + int(rect["y"]))
    wait_until(lambda: power_state(driven) != before, 10, what="the click to reach the power switch")


@pytest.mark.parametrize("mode", [(1024, 768), (1400, 1050)], ids=["smaller", "larger"])
def test_x11_overlay_covers_the_new_screen_and_lets_clicks_through(mode):
    with ResizableDesktop(screen=(1280, 800)) as desktop:
        with desktop.driven_app() as driven:
            wait_until(lambda: overlay_frame(desktop) and overlay_frame(desktop)["width"] == 1280,
                       20, what="the overlay over the first screen")
            desktop.set_mode(*mode)
            width, height = mode
            wait_until(lambda: overlay_frame(desktop) == {"x": 0, "y": 0, "width": width, "height": height},
                       20, what=f"the overlay to cover {width}x{height}: {overlay_frame(desktop)}")
            # The page itself is laid out on the new frame, so its grid lands on the new screen.
            wait_until(lambda: driven.in_page("overlay", "return [innerWidth, innerHeight]") == [width, height],
                       20, what="the overlay page's new viewport")

            def client_of_main():
                box = desktop.geometry(desktop.find_windows("^Velumetra$")[0])
                return box["x"], box["y"]
            click_power_through_overlay(desktop, driven, client_of_main)

