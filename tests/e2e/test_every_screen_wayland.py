"""« Tous les écrans » on a Wayland compositor with the layer shell (headless sway with two outputs
of different sizes): a layer surface lies on one output, so each other output gets a copy of the
overlay, and every flash shows on each output at its own cell, in the same picture of the whole
layout. An output plugged in while it flashes gets its copy and the flashes.
« Écran principal », the default, keeps the flashes on the first output."""

from harness import choose_screens, only_cell, wait_until
from wayland_desktop import WaylandDesktop

FIRST = (0, 0, 1280, 800)
SECOND_NAME = "HEADLESS-2"
SECOND = (1280, 0, 1024, 768)
# The lower right cell, on both outputs.
CELL = 5
CELL_SHARE = (0.8, 0.68)
# A colour nothing else on these screens has: a picture shows a flash with no picture to compare.
FLASH_COLOUR = "#00ff00"


def cell_region(output, half_width=120, half_height=30):
    x, y, width, height = output
    centre_x, centre_y = x + int(width * CELL_SHARE[0]), y + int(height * CELL_SHARE[1])
    return (centre_x - half_width, centre_y - half_height, 2 * half_width, 2 * half_height)


def add_second_output(desktop):
    desktop.sway("create_output")
    x, y, width, height = SECOND
    desktop.sway("output", SECOND_NAME, "mode", f"{width}x{height}", "position", str(x), str(y))
    wait_until(lambda: active_outputs(desktop) == [FIRST, SECOND], 10, what="the second output")


def active_outputs(desktop):
    return sorted((o["rect"]["x"], o["rect"]["y"], o["rect"]["width"], o["rect"]["height"])
                  for o in desktop.sway(message_type="get_outputs") if o.get("active"))


def overlay_surfaces(driven):
    """The size of each overlay page there is, the copies among them, as WebDriver finds them."""
    sizes = []
    for handle in driven.request("GET", f"/session/{driven.session}/window/handles"):
        try:
            driven.request("POST", f"/session/{driven.session}/window", {"handle": handle})
            if driven.execute("return document.title") == "overlay":
                sizes.append(tuple(driven.execute("return [innerWidth, innerHeight]")))
        except RuntimeError as error:
            # A copy closed between the listing and the look is not there any more.
            if "no such window" not in str(error):
                raise
    return sorted(sizes)


def wait_surfaces(driven, wanted, what):
    wait_until(lambda: overlay_surfaces(driven) == wanted, 30, interval=0.2,
               what=f"{what}: {overlay_surfaces(driven)}")


def in_settings(driven, script, *args):
    return driven.in_page("main", script, *args)


def flashed(shot, output):
    left, top, width, height = cell_region(output)
    green = 0
    for y in range(top, top + height, 2):
        for x in range(left, left + width, 2):
            red, grn, blue = shot.getpixel((x, y))
            green += grn > 200 and red < 90 and blue < 90
    return green > 20


def wait_for_shot(desktop, check, what, timeout=20):
    """A picture of every output at one moment for which `check(shot)` holds."""
    def seen():
        shot = desktop.screenshot(whole_layout=True)
        return shot if check(shot) else None
    return wait_until(seen, timeout, interval=0.02, what=what)


BOTH_SURFACES = [(1024, 768), (1280, 800)]


def flash_every_second(driven):
    """Green test flashes (550 ms) every second: a picture that takes a while still catches one."""
    for field, value in (("min-interval", "1"), ("max-interval", "1"), ("color", FLASH_COLOUR)):
        in_settings(driven, """
const field = document.getElementById(arguments[0]);
field.value = arguments[1];
field.dispatchEvent(new Event('input', { bubbles: true }));""", field, value)
    in_settings(driven, "document.getElementById('test-mode').click()")
    in_settings(driven, "document.getElementById('power').click()")


def test_every_output_shows_each_flash_at_its_own_cell_and_the_primary_alone_by_default():
    with WaylandDesktop(screen=(1280, 800)) as desktop:
        add_second_output(desktop)
        with desktop.driven_app() as driven:
            wait_surfaces(driven, [(1280, 800)], "the overlay over the first output")
            only_cell(driven, CELL)
            flash_every_second(driven)
            for _ in range(3):
                shot = wait_for_shot(desktop, lambda s: flashed(s, FIRST), "a flash on the first output")
                assert not flashed(shot, SECOND), "« Écran principal » flashed on the second output"

            choose_screens(driven, "all")
            wait_surfaces(driven, BOTH_SURFACES, "a copy of the overlay over the second output")
            # Layer surfaces only: the control window is still the one ordinary window.
            assert [n["name"] for n in desktop.toplevels()] == ["Velumetra"], desktop.toplevels()
            wait_for_shot(desktop, lambda s: flashed(s, FIRST) and flashed(s, SECOND),
                          "one picture with the flash on both outputs")

            choose_screens(driven, "primary")
            wait_surfaces(driven, [(1280, 800)], "the copy gone with « Écran principal »")


def test_an_output_plugged_in_while_flashing_gets_its_copy_and_the_flashes():
    """sway 1.7 cannot take a headless output away (its disable fails to commit), so here only the
    output that comes is seen; the copies' going is the unit tests' (test_overlay_copies)."""
    with WaylandDesktop(screen=(1280, 800)) as desktop:
        with desktop.driven_app() as driven:
            wait_surfaces(driven, [(1280, 800)], "the overlay over the one output")
            only_cell(driven, CELL)
            choose_screens(driven, "all")
            flash_every_second(driven)
            wait_for_shot(desktop, lambda s: flashed(s, FIRST), "a flash on the one output")

            add_second_output(desktop)
            wait_surfaces(driven, BOTH_SURFACES, "a copy over the output plugged in")
            wait_for_shot(desktop, lambda s: s.size == (2304, 800) and flashed(s, FIRST) and flashed(s, SECOND),
                          "one picture with a flash on both outputs")
