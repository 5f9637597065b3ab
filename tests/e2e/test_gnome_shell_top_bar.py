"""GNOME Shell (nested, Wayland with XWayland) keeps its top bar while the real program runs and
flashes: the overlay, which would make the shell put the bar away were it a full-screen window,
never is one. Judged on the screen: the bar's left end, « Activities », as it was before the
program started."""

import pytest
from PIL import ImageChops

from harness import wait_until
from mutter_desktop import MutterWaylandDesktop

# The bar's left end, « Activities »: the focused program's name follows it, the clock changes.
BAR_START = (0, 0, 110, 30)
# Where the pointer rests, on the desktop's picture: the box its arrow is drawn in from there.
POINTER_REST = (900, 600, 920, 624)
FLASH_HIDDEN = "return document.getElementById('flash').style.opacity === '0'"
WATCH_FLASH = """
const flash = document.getElementById('flash');
window.__flashSeen = false;
new MutationObserver(() => {
  if (flash.style.opacity === '1') window.__flashSeen = true;
}).observe(flash, { attributes: true, attributeFilter: ['style'] });
"""
FLASH_SEEN = "return window.__flashSeen === true"


def in_overview(desktop) -> bool:
    """The shell starts in its overview, over a grey backdrop."""
    red, green, blue = desktop.screenshot().getpixel((60, 400))
    return red == green == blue and 20 < red < 60


def on_desktop(desktop) -> bool:
    """Out of the overview: the desktop's picture is blue-green and the bar black."""
    shot = desktop.screenshot()
    red, green, _ = shot.getpixel((60, 400))
    return green - red >= 30 and shot.getpixel((300, 2)) == (0, 0, 0)


@pytest.fixture(scope="module")
def desktop():
    with MutterWaylandDesktop(shell=True) as running:
        wait_until(lambda: in_overview(running), 30, what="the shell's overview at start")

        # A key pressed while the overview still comes in is lost: pressed again until it goes.
        def left():
            if on_desktop(running):
                return True
            running.pointer("key", "Escape")
            return False
        wait_until(left, 60, interval=1.0, what="the shell to leave its overview")
        # Off the bar: a pointer resting on « Activities » lights it up as it comes and goes. The
        # shell draws the pointer itself, where it last saw it (the corner, at first): until it
        # is drawn where it was moved, it may still be in the bar's picture.
        resting = running.screenshot().crop(POINTER_REST)
        running.pointer("mousemove", str(POINTER_REST[0]), str(POINTER_REST[1]))
        wait_until(lambda: not same(running.screenshot().crop(POINTER_REST), resting), 10,
                   what="the pointer drawn off the bar")
        yield running


def bar_start(desktop):
    return desktop.screenshot().crop(BAR_START)


def same(first, second) -> bool:
    return ImageChops.difference(first, second).getbbox() is None


def bar_at_rest(desktop):
    """The bar's left end once two looks at it a moment apart agree (its buttons fade as the
    pointer leaves them)."""
    last = []

    def steady():
        now = bar_start(desktop)
        agreed = bool(last) and same(now, last[-1])
        last.append(now)
        return agreed and now
    return wait_until(steady, 10, interval=0.2, what="the top bar to stand still")


def test_the_top_bar_stays_while_the_program_runs_and_flashes(desktop):
    before = bar_at_rest(desktop)
    assert max(before.convert("L").getdata()) > 200, "no « Activities » on the bar before the program"
    with desktop.ready_app() as driven:
        assert same(bar_start(desktop), before), "the top bar changed once the program started"
        # Told by the page itself: a busy machine's WebDriver round trips can outlast the flash.
        driven.in_page("overlay", WATCH_FLASH)
        driven.in_page("main", "document.getElementById('test-now').click()")
        wait_until(lambda: driven.in_page("overlay", FLASH_SEEN), 10, what="the test flash")
        assert same(bar_start(desktop), before), "the top bar changed during a flash"
        wait_until(lambda: driven.in_page("overlay", FLASH_HIDDEN), 10, what="the test flash to end")
        assert same(bar_start(desktop), before), "the top bar changed after a flash"
