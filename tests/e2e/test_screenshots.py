"""Screenshots of the real program for a person to look at: first start and the
settings view, written to tests/artifacts/ (not committed)."""

import sys
from pathlib import Path

from PIL import ImageChops

from harness import Desktop, wait_until

sys.path.insert(0, str(Path(__file__).parent / "support"))
from tray_host import TrayHost  # noqa: E402

ARTIFACTS = Path(__file__).resolve().parents[1] / "artifacts"

# CSS animations and transitions, the views' entrance included, have all ended.
SETTLED = "return document.getAnimations().every((a) => a.playState !== 'running')"
SETTINGS_SHOWN = "return document.getElementById('view-settings').classList.contains('is-active')"
SETTINGS_TITLE_BOX = """
const box = document.querySelector('#view-settings .view-title').getBoundingClientRect();
return [box.left, box.top, box.right, box.bottom].map(Math.round);
"""


def painted_shot(desktop, crop, unlike=None):
    """The window once two screenshots in a row agree (and differ from `unlike`): the
    compositor has put the page's last frame on the screen."""
    previous = None

    def settled():
        nonlocal previous
        shot = desktop.screenshot().crop(crop)
        same = previous is not None and ImageChops.difference(shot, previous).getbbox() is None
        previous = shot
        if not same or (unlike is not None and ImageChops.difference(shot, unlike).getbbox() is None):
            return None
        return shot
    return wait_until(settled, 30, interval=0.1, what="the window painted and still")


def test_first_start_and_settings_view_screenshots():
    ARTIFACTS.mkdir(exist_ok=True)
    # With a tray host, as on the desktops users run: the window then offers no « Quitter » of
    # its own.
    with Desktop() as desktop, TrayHost(desktop.env, desktop.root / "tray-host.jsonl"), \
            desktop.driven_app() as driven:
        wait_until(lambda: driven.in_page("main", "return document.querySelectorAll('#msg-list li.msg').length") == 7)
        window = desktop.find_windows("^Velumetra$")[0]
        size = desktop.control_window_size(window)
        box = wait_until(lambda: (found := desktop.geometry(window))["height"] == size[1] and found,
                         what="the control window at its size")
        crop = (box["x"], box["y"], box["x"] + box["width"], box["y"] + box["height"])
        desktop.wait_control_window_painted()
        wait_until(lambda: driven.in_page("main", SETTLED), 10, what="the entrance animations to end")
        first = painted_shot(desktop, crop)
        first.save(ARTIFACTS / "first-start.png")

        driven.in_page("main", "document.getElementById('to-settings').click()")
        wait_until(lambda: driven.in_page("main", SETTINGS_SHOWN), 10, what="the settings view")
        wait_until(lambda: driven.in_page("main", SETTLED), 10, what="the settings view's entrance")
        title = tuple(driven.in_page("main", SETTINGS_TITLE_BOX))
        settings = painted_shot(desktop, crop, unlike=first)
        settings.save(ARTIFACTS / "settings-view.png")

    # The page painted its dark background, not a blank or white web view.
    for shot in (first, settings):
        assert shot.size == size
        assert shot.getpixel((4, size[1] // 2)) == (13, 12, 10)  # the left margin, clear in both views
    # Where the settings view has its title, the screen shows something else than before.
    assert title[2] > title[0] and title[3] > title[1], title
    assert ImageChops.difference(first.crop(title), settings.crop(title)).getbbox() is not None, \
        "the settings title is not on the screen"
