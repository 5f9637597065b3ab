"""A Desktop whose screen RandR can resize, as a monitor's resolution changes or a smaller one
takes its place. Xvfb cannot change its screen size, so the screen is an Xephyr window nested in
the desktop's Xvfb; the window manager and the program run on Xephyr's display.

    with ResizableDesktop(screen=(1280, 800)) as desktop:
        desktop.set_mode(1024, 768)
"""

import os

from harness import Desktop, wait_until

HOST = (1600, 1200)


class ResizableDesktop(Desktop):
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
        """One of Xephyr's modes (1024x768 among them)."""
        self.run(["xrandr", "-s", f"{width}x{height}"])
        wait_until(lambda: f"current {width} x {height}" in self.run(["xrandr"], check=False), 10,
                   what="the new screen size")
        self.screen = (width, height)
