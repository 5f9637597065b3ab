"""Screenshots of the real program for a person to look at: first start and the
settings view, written to tests/artifacts/ (not committed)."""

import time
from pathlib import Path

from harness import Desktop, wait_until

ARTIFACTS = Path(__file__).resolve().parents[1] / "artifacts"


def test_first_start_and_settings_view_screenshots():
    ARTIFACTS.mkdir(exist_ok=True)
    with Desktop() as desktop, desktop.driven_app() as driven:
        wait_until(lambda: driven.in_page("main", "return document.querySelectorAll('#msg-list li.msg').length") == 7)
        window = desktop.find_windows("^Velumetra$")[0]
        box = desktop.geometry(window)
        crop = (box["x"], box["y"], box["x"] + box["width"], box["y"] + box["height"])
        desktop.wait_control_window_painted()
        time.sleep(1.0)  # the entrance animations end within 0.7 s
        first = desktop.screenshot().crop(crop)
        first.save(ARTIFACTS / "first-start.png")
        driven.in_page("main", "document.getElementById('to-settings').click()")
        time.sleep(0.6)
        settings = desktop.screenshot().crop(crop)
        settings.save(ARTIFACTS / "settings-view.png")
    # The page painted its dark background, not a blank or white web view.
    for shot in (first, settings):
        assert shot.size == (500, 780)
        assert shot.getpixel((250, 700)) == (13, 12, 10)
