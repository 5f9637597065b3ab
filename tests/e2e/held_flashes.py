"""Flashes the overlay page started and the ones its schedule held back, counted in the page: the
full-screen pause tests wait for what the schedule did, never for a time.

    with flashing_app(desktop) as driven:        # flashing every 0.3 to 0.4 s
        start = wait_counts(driven, "two flashes", flashes=2)
        ...                                      # a full-screen window comes to the front
        held = wait_counts(driven, "one held back", paused=1, since=start)
"""

import contextlib

from harness import set_control, wait_until
from screen_probe import FLASH_STARTS, RECORD_FLASH_STARTS

RECORD_PAUSES = """
window.__paused = [];
document.getElementById('flash').addEventListener('flash-paused', () => window.__paused.push(Date.now()));
"""
PAUSES = "return window.__paused"


def record_counts(driven):
    """From now on the overlay page counts its flashes and held-back flashes from zero."""
    driven.in_page("overlay", RECORD_FLASH_STARTS)
    driven.in_page("overlay", RECORD_PAUSES)


def counts(driven):
    """(flashes started, flashes held back) since the page began counting."""
    return len(driven.in_page("overlay", FLASH_STARTS)), len(driven.in_page("overlay", PAUSES))


def wait_counts(driven, what, flashes=0, paused=0, since=(0, 0), timeout=30):
    """Until at least `flashes` more flash starts and `paused` more held-back flashes than `since`."""
    def reached():
        now = counts(driven)
        return now if now[0] >= since[0] + flashes and now[1] >= since[1] + paused else None
    return wait_until(reached, timeout, interval=0.1, what=what)


@contextlib.contextmanager
def flashing_app(desktop):
    """The program under WebDriver, flashing every 0.3 to 0.4 s, its overlay page counting."""
    with desktop.ready_app(painted=False) as driven:
        record_counts(driven)
        set_control(driven, "min-interval", "0.3")
        set_control(driven, "max-interval", "0.4")
        driven.in_page("main", "document.getElementById('power').click()")
        yield driven


def held_back(driven, since):
    """Once the page has held one flash back it has heard of the full-screen window: from then on,
    three more are held back and none shows."""
    first_held = wait_counts(driven, "a flash held back", paused=1, since=since)
    later = wait_counts(driven, "three more held back", paused=3, since=first_held)
    assert later[0] == first_held[0], f"flashes shown behind the full-screen window: {later}"
    return later


def resumed(driven, since, what):
    """Once a flash has shown again, the next two show and none is held back."""
    back = wait_counts(driven, f"a flash {what}", flashes=1, since=since)
    again = wait_counts(driven, f"two more flashes {what}", flashes=2, since=back)
    assert again[1] == back[1], f"flashes held back {what}: {again}"
    return again



@contextlib.contextmanager
def after_full_screen_and_back(desktop, open_window):
    """What every desktop whose pause sees every window must do: no note under the switch; a
    window made full screen and put in front holds the flashes back, and they come back when it
    leaves full screen. Yields (the program, the window, the counts then), the window still open."""
    with flashing_app(desktop) as driven:
        shown, text, _, _ = wait_full_screen_reach(driven, "every-window")
        assert not shown and text == "", text
        start = wait_counts(driven, "flashes before any full-screen window", flashes=2)
        window = open_window(desktop)
        try:
            window.full_screen(True)
            held = held_back(driven, start)
            window.full_screen(False)
            yield driven, window, resumed(driven, held, "after leaving full screen")
        finally:
            window.close()


def wait_full_screen_reach(driven, reach):
    """Until the control page has heard which full-screen windows the pause can see; answers the
    note under « Pause en plein écran » then: (on screen, its text, its accessible name, the
    switch's description ids)."""
    wait_until(lambda: driven.in_page(
        "main", "return document.getElementById('full-screen-note')?.dataset.reach") == reach, 20,
        what=f"the full-screen reach {reach!r} in the control page")
    return tuple(driven.in_page("main", """
const note = document.getElementById('full-screen-note');
return [!note.hidden && note.getClientRects().length > 0, note.textContent, note.getAttribute('aria-label'),
        document.getElementById('pause-full-screen').getAttribute('aria-describedby')];"""))


def counted_with(skipped_query):
    """`counts(driven)` and `wait_counts(driven, what, flashes, skipped, since, timeout)` as above,
    for the flashes the schedule skipped for one reason, which `skipped_query` counts in the page."""
    def counts_of(driven):
        return len(driven.in_page("overlay", FLASH_STARTS)), driven.in_page("overlay", skipped_query)

    def wait_counts_of(driven, what, flashes=0, skipped=0, since=(0, 0), timeout=30):
        def reached():
            now = counts_of(driven)
            return now if now[0] >= since[0] + flashes and now[1] >= since[1] + skipped else None
        return wait_until(reached, timeout, interval=0.1, what=what)

    return counts_of, wait_counts_of
