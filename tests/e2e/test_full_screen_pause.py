"""A real full-screen window under the window manager holds the scheduled flashes back while it
is in front, and they come back by themselves when it leaves; with « Pause en plein écran » off
they go on. Flashes are counted in the overlay page as they start, and the ones the schedule held
back by the page's own `flash-paused` events, so each phase waits for what the schedule did, not
for a time."""

from harness import Desktop, stop_process, wait_until
from held_flashes import after_full_screen_and_back, counts, flashing_app, held_back, record_counts, wait_counts


class FullScreenWindow:
    """An ordinary X client (xlogo) that the window manager makes full screen on request."""

    def __init__(self, desktop: Desktop):
        self.desktop = desktop
        self.process = desktop._spawn(["xlogo", "-name", "velumetra-full-screen-test"])
        self.window = wait_until(lambda: desktop.find_windows("^velumetra-full-screen-test$"), 20,
                                 what="the test window")[0]

    def _state(self):
        return self.desktop.run(["xprop", "-id", str(self.window), "_NET_WM_STATE"], check=False)

    def _active(self):
        out = self.desktop.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False)
        try:
            return int(out.strip().rsplit(" ", 1)[-1], 16)
        except ValueError:
            return 0

    def full_screen(self, on: bool):
        self.desktop.run(["wmctrl", "-i", "-r", hex(self.window), "-b",
                          f"{'add' if on else 'remove'},fullscreen"])
        wait_until(lambda: ("_NET_WM_STATE_FULLSCREEN" in self._state()) == on, 10,
                   what=f"the window manager to {'enter' if on else 'leave'} full screen")
        if on:
            self.activate()

    def activate(self):
        self.desktop.run(["wmctrl", "-i", "-a", hex(self.window)])
        wait_until(lambda: self._active() == self.window, 10, what="the test window to be active")

    def close(self):
        stop_process(self.process, timeout=5)


def test_a_full_screen_window_holds_flashes_back_until_it_leaves(desktop):
    with after_full_screen_and_back(desktop, FullScreenWindow):
        pass


def test_with_the_switch_off_flashes_go_on_in_full_screen(desktop):
    with flashing_app(desktop) as driven:
        driven.in_page("main", "document.getElementById('pause-full-screen').click()")
        assert driven.in_page("main", "return document.getElementById('pause-full-screen').getAttribute('aria-checked')") == "false"
        window = FullScreenWindow(desktop)
        try:
            window.full_screen(True)
            entered = counts(driven)
            shown = wait_counts(driven, "flashes in full screen with the switch off", flashes=4, since=entered)
            assert shown[1] == entered[1], f"flashes held back with the switch off: {shown}"
            # The switch on again, while the window is still in front: held back from now on.
            driven.in_page("main", "document.getElementById('pause-full-screen').click()")
            wait_counts(driven, "flashes held back with the switch on again", paused=2, since=shown)
        finally:
            window.close()


def test_switching_to_a_window_already_in_full_screen_holds_flashes_back_until_it_closes(desktop):
    window = FullScreenWindow(desktop)
    try:
        window.full_screen(True)
        with flashing_app(desktop) as driven:
            # The control window took the focus when it opened; the user comes back to the
            # full-screen window.
            window.activate()
            later = held_back(driven, (0, 0))
            window.close()
            back = wait_counts(driven, "flashes after the window closed", flashes=2, since=later)
            assert back[1] == later[1], f"flashes held back after the window closed: {back}"
    finally:
        window.close()


def test_a_reloaded_overlay_page_knows_at_once_that_a_full_screen_window_is_in_front(desktop):
    with flashing_app(desktop) as driven:
        window = FullScreenWindow(desktop)
        try:
            window.full_screen(True)
            wait_counts(driven, "a flash held back", paused=1)
            # The new page gets the flashing order and the full-screen state again without
            # any change on the desktop; had it not heard the state, it would flash.
            driven.switch_to("overlay")
            driven.request("POST", f"/session/{driven.session}/refresh", {})
            wait_until(lambda: driven.in_page("overlay", "return document.readyState") == "complete",
                       what="the reloaded overlay page")
            record_counts(driven)
            held = wait_counts(driven, "flashes held back by the new page", paused=3)
            assert held[0] == 0, f"the new page flashed behind the full-screen window: {held}"
        finally:
            window.close()
