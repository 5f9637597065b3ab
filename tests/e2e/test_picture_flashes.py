"""Pictures and opacity on the real screen: a picture published to the overlay flashes at its
cell, whole, seen by the screen probe from outside the program, on the primary monitor and on
both of two monitors with « Tous les écrans »; and a flash at « Opacité » 50 % reaches the
screen between the desktop behind it and its own colour, one at 100 % as its colour.

The picture is put in the program's data folder under its content name, as « Ajouter une
image… » keeps one, with a kept list whose one entry it is; the control page, loaded again, reads
that list and publishes the picture itself."""

import hashlib
import io
import os

import pytest
from PIL import Image

from harness import Desktop, choose_screens, only_cell, set_control, wait_until
from kept_files import FIRST_LIST, RELOAD, data_folder, keep_lists
from screen_probe import CELLS, ScreenProbe

RED = (255, 0, 0)
SIDE = 200
# The upper left cell, beside the control window the window manager centres.
CELL = 0

SHOWN_PICTURE = "return document.querySelector('#msg-list li.msg .msg-thumb')?.getAttribute('src') ?? null"

PICTURE_BOX = """
const image = document.querySelector('#flash img');
if (!image) return null;
const box = image.getBoundingClientRect();
return [box.left, box.top, box.right, box.bottom].map(Math.round);
"""


def kept_picture(desktop, colour=RED, side=SIDE) -> str:
    """A square picture of one colour in the program's data folder; answers its content name."""
    out = io.BytesIO()
    Image.new("RGB", (side, side), colour).save(out, "PNG")
    data = out.getvalue()
    name = hashlib.sha256(data).hexdigest() + ".png"
    folder = data_folder(desktop) / "images"
    folder.mkdir(parents=True, exist_ok=True)
    folder.chmod(0o700)
    (folder / name).write_bytes(data)
    return name


def one_picture_at(desktop, driven, name, cell, side=SIDE):
    """The control page loaded again with the picture its one active entry, then `cell` its one
    position (a page loaded again in the same run keeps the settings it showed)."""
    entry = ["picture", {"image": name, "width": side, "height": side}, True]
    keep_lists(desktop, [{"id": "first", "name": FIRST_LIST, "active": True, "entries": [entry]}])
    driven.in_page("main", RELOAD)

    def ready():
        try:
            return (driven.in_page("main", SHOWN_PICTURE) or "").endswith(name)
        except RuntimeError:  # between documents
            return False
    wait_until(ready, 20, what="the control page with the one picture")
    only_cell(driven, cell)


def flash_now(driven):
    driven.in_page("main", "document.getElementById('test-now').click()")


def region_inside(centre, half=50):
    """A square well inside a picture centred on `centre`: each of its pixels is the picture's."""
    x, y = centre
    return (x - half, y - half, 2 * half, 2 * half)


def overlay_ready(driven):
    wait_until(lambda: driven.in_page("overlay", "return document.readyState") == "complete",
               what="the overlay page")


def test_a_picture_flashes_whole_at_its_cell_and_opacity_reaches_the_screen():
    with Desktop() as desktop, desktop.driven_app() as driven:
        overlay_ready(driven)
        name = kept_picture(desktop)
        one_picture_at(desktop, driven, name, CELL)
        centre = CELLS[CELL]
        seen = {}
        for opacity in ("100", "50"):
            set_control(driven, "opacity", opacity)
            with ScreenProbe(desktop, [region_inside(centre)]) as probe:
                flash_now(driven)
                probe.wait_for(lambda p: len(p.shown) >= 1, what=f"the picture at {opacity} %")
                probe.watch_until(probe.shown[0]["to"] + 300)
                seen[opacity] = probe.shown
            # 25 % of the screen's height, at its own proportions, centred on the cell.
            half = 800 * 25 // 100 // 2
            assert driven.in_page("overlay", PICTURE_BOX) == [centre[0] - half, centre[1] - half,
                                                               centre[0] + half, centre[1] + half]
        for opacity, runs in seen.items():
            assert len(runs) == 1, f"{opacity} %: one flash, seen whole once: {runs}"
            # Every pixel of the square changed: the picture stood whole over it.
            assert runs[0]["pixels"] == 100 * 100, runs[0]
        full, half_seen = seen["100"][0], seen["50"][0]
        for channel, wanted in enumerate(RED):
            assert abs(full["colour"][channel] - wanted) <= 8, full
            between = (full["baseline"][channel] + wanted) / 2
            assert abs(half_seen["colour"][channel] - between) <= 12, (channel, half_seen)
            # Clearly apart from both: neither the bare desktop nor the picture at full strength.
            gap = abs(wanted - full["baseline"][channel])
            assert abs(half_seen["colour"][channel] - full["baseline"][channel]) >= 0.35 * gap, half_seen
            assert abs(half_seen["colour"][channel] - wanted) >= 0.35 * gap, half_seen


@pytest.mark.skipif(os.geteuid() != 0, reason="the dummy-driver X server runs as root")
def test_a_picture_flashes_on_both_monitors_at_once():
    from test_every_screen import PRIMARY, SECOND, BOTH, TwoMonitorDesktop, wait_frame

    with TwoMonitorDesktop() as desktop, desktop.driven_app() as driven:
        overlay_ready(driven)
        name = kept_picture(desktop)
        one_picture_at(desktop, driven, name, CELL)
        choose_screens(driven, "all")
        wait_frame(desktop, BOTH, "the overlay over both monitors")
        wait_until(lambda: driven.in_page("overlay", "return [innerWidth, innerHeight]") == [2304, 800],
                   20, what="the overlay page laid out over both monitors")
        centres = [(x + int(width * 0.2), y + int(height * 0.32)) for x, y, width, height in (PRIMARY, SECOND)]
        probes = [ScreenProbe(desktop, [region_inside(centre, 40)]) for centre in centres]
        for probe in probes:
            probe.start()
        try:
            flash_now(driven)
            for index, probe in enumerate(probes):
                probe.wait_for(lambda p: len(p.shown) >= 1, what=f"the picture on monitor {index + 1}")
            first, second = (probe.shown[0] for probe in probes)
            assert first["pixels"] == second["pixels"] == 80 * 80, (first, second)
            blind = max(probe.blind_during(first["from"] - 50, first["to"]) for probe in probes)
            assert abs(first["from"] - second["from"]) <= 50 + blind, (first, second)
        finally:
            for probe in probes:
                probe.stop()
