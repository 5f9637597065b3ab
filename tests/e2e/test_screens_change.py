"""The overlay follows the primary screen when its size changes, with no restart, on X11 and on
the headless Wayland compositor, and stays click-through in its new frame.

The X11 case runs on Xephyr (`ResizableDesktop`), whose screen RandR can resize as a real
monitor's resolution changes."""

import pytest

from harness import wait_until
from resizable_desktop import ResizableDesktop
from wayland_desktop import FRAME_ALLOWANCE, WaylandDesktop


def overlay_frame(desktop):
    windows = desktop.find_windows("^overlay$")
    return desktop.geometry(windows[0]) if windows else None


def power_state(driven):
    return driven.in_page("main", "return document.getElementById('power').getAttribute('aria-checked')")


def click_power_through_overlay(desktop, driven, client_of_main, shots, windows):
    """Clicks the power switch at the place the window manager gives the control window; a
    click that misses leaves the screen as it was then in `shots` and says where each window
    stood (`windows()`), so that a failure shows what lay under the pointer."""
    rect = driven.in_page("main", """
const box = document.getElementById('power').getBoundingClientRect();
return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
""")
    x, y = client_of_main()
    point = (x + int(rect["x"]), y + int(rect["y"]))
    before = power_state(driven)
    desktop.click(*point)
    try:
        wait_until(lambda: power_state(driven) != before, 10, what="the click to reach the power switch")
    except TimeoutError as missed:
        shot = shots / "missed-click.png"
        desktop.screenshot().save(shot)
        raise TimeoutError(f"{missed}: clicked at {point} (switch at {rect} in the page); windows "
                           f"now {windows()}; the screen in {shot}") from None


@pytest.mark.parametrize("mode", [(1024, 768), (1400, 1050)], ids=["smaller", "larger"])
def test_x11_overlay_covers_the_new_screen_and_lets_clicks_through(mode, tmp_path):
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
            click_power_through_overlay(desktop, driven, client_of_main, tmp_path, lambda: {
                "control": desktop.geometry(desktop.find_windows("^Velumetra$")[0]),
                "overlay": overlay_frame(desktop)})


def flash_pixels(shot, baseline, regions):
    changed = 0
    for left, top, width, height in regions:
        for y in range(top, top + height, 2):
            for x in range(left, left + width, 2):
                a, b = shot.getpixel((x, y)), baseline.getpixel((x, y))
                if sum(abs(p - q) for p, q in zip(a, b)) > 90:
                    changed += 1
    return changed


def cell_regions(width, height, half_width=100, half_height=16):
    return [(int(width * x) - half_width, int(height * y) - half_height, 2 * half_width, 2 * half_height)
            for y in (0.32, 0.68) for x in (0.2, 0.5, 0.8)]


def test_wayland_overlay_is_a_layer_surface_over_full_screen_windows_that_follows_the_output(tmp_path):
    with WaylandDesktop(screen=(1280, 800)) as desktop:
        with desktop.driven_app() as driven:
            # Only the control window is an ordinary window: the overlay is a layer surface.
            wait_until(lambda: [n["name"] for n in desktop.toplevels()] == ["Velumetra"], 20,
                       what=f"the control window alone in the tree: {desktop.toplevels()}")
            wait_until(lambda: driven.in_page("overlay", "return [innerWidth, innerHeight]") == [1280, 800],
                       20, what="the overlay over the whole output")

            # A full-screen window sits above the top layer: the overlay layer is above it.
            desktop.sway('[title="^Velumetra$"]', "fullscreen", "enable")
            wait_until(lambda: desktop.toplevels()[0]["fullscreen_mode"] == 1, 10, what="full screen")
            baseline = desktop.screenshot()
            driven.in_page("main", "document.getElementById('test-now').click()")
            wait_until(lambda: flash_pixels(desktop.screenshot(), baseline, cell_regions(1280, 800)) > 100,
                       10, interval=0.02, what="a test flash on screen over the full-screen window")
            desktop.sway('[title="^Velumetra$"]', "fullscreen", "disable")

            desktop.set_mode(1024, 768)
            wait_until(lambda: driven.in_page("overlay", "return [innerWidth, innerHeight]") == [1024, 768],
                       20, what="the overlay over the output's new mode")
            # The control window, fitted to the shorter output, is shown anew where sway puts it.
            fitted = 768 - FRAME_ALLOWANCE

            # Sway centres a window it maps on the output; until it has, under load, the tree may
            # show the window's fitted height at an earlier place, where a click would miss it.
            def placed_anew():
                nodes = desktop.toplevels()
                if [n["geometry"]["height"] for n in nodes] != [fitted]:
                    return False
                rect = nodes[0]["rect"]
                return (abs(2 * rect["x"] + rect["width"] - 1024) <= 2 and
                        abs(2 * rect["y"] + rect["height"] - 768) <= 2)
            wait_until(lambda: placed_anew() and driven.in_page("main", "return innerHeight") == fitted, 20,
                       what=f"the control window {fitted} px high, centred anew: {desktop.toplevels()}")

            # Clicks pass through the overlay to the control window beneath.
            # The page's place: sway's rect holds the window's borders too (`window_rect` within it).
            def client_of_main():
                node = desktop.toplevels()[0]
                return node["rect"]["x"] + node["window_rect"]["x"], node["rect"]["y"] + node["window_rect"]["y"]
            click_power_through_overlay(desktop, driven, client_of_main, tmp_path, lambda: [
                {key: node[key] for key in ("rect", "window_rect", "geometry", "type")}
                for node in desktop.toplevels()])
