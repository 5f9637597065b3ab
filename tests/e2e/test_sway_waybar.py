"""The program on sway with waybar, as its users run it: the icon in waybar's tray, shown and
worked with the pointer, and the control window with sway's title bar inside the room the bars
leave, fitted again when another bar takes some of it."""

from harness import wait_until
from sway_waybar_desktop import BAR_HEIGHT, TRAY_ICON_SIZE, SwayWaybarDesktop, changed_box


def control_window(desktop):
    windows = [node for node in desktop.toplevels() if node["name"] == "Velumetra"]
    return windows[0] if windows else None


def misplaced(window, area, height_wanted):
    """What is wrong with where the control window lies, or None: sway's title bar and the
    window's foot within the usable area, and its height as `height_wanted` says."""
    if not window:
        return "no control window"
    top, bottom = SwayWaybarDesktop.frame(window)
    height = window["geometry"]["height"]
    if area["y"] <= top and bottom <= area["y"] + area["height"] and height_wanted(height):
        return None
    return (f"the window, {height} px high, spans {top}..{bottom} with its title bar, the usable area "
            f"{area['y']}..{area['y'] + area['height']}")


def wait_fitted(desktop, step, height_wanted=lambda height: True):
    seen = []

    def fitted():
        window = control_window(desktop)
        seen.append(misplaced(window, desktop.usable_area(), height_wanted))
        return window if seen[-1] is None else None
    try:
        return wait_until(fitted, 20, what=step)
    except TimeoutError:
        raise AssertionError(f"{step}: {seen[-1]}") from None


def test_the_title_bar_lies_below_the_bar_and_the_window_is_fitted_again_when_a_bar_comes(sway_waybar):
    desktop = sway_waybar
    app = desktop.start_app()
    try:
        alone = wait_fitted(desktop, "the control window below the top bar")
        assert desktop.frame(alone)[0] >= BAR_HEIGHT
        tall = alone["geometry"]["height"]
        with desktop.bar("bottom", 60):
            wait_fitted(desktop, "the control window above a bottom bar of 60 px", lambda height: height < tall)
        wait_fitted(desktop, "the control window as tall as before once the bottom bar went",
                    lambda height: height == tall)
    finally:
        app.stop()


def test_the_icon_shows_in_waybar_and_the_pointer_works_it_and_its_menu(sway_waybar):
    desktop = sway_waybar
    empty_bar = desktop.bar_shot()
    app = desktop.start_app()
    try:
        icon = wait_until(lambda: changed_box(empty_bar, desktop.bar_shot()), 20, what="the icon in the tray")
        left, top, right, bottom = icon
        width, _ = desktop.screen
        # The tray is the bar's only module, at its right end; the icon is drawn at its size.
        assert right > width - 60 and bottom <= BAR_HEIGHT, icon
        assert abs((right - left) - TRAY_ICON_SIZE) <= 4 and abs((bottom - top) - TRAY_ICON_SIZE) <= 4, icon
        x, y = (left + right) // 2, (top + bottom) // 2
        wait_until(lambda: control_window(desktop), 20, what="the control window")

        # Clicks apart by more than the toolkit's double-click distance, or a second one quick
        # enough would also count as a double click, which waybar takes for one more click.
        desktop.click(left + 3, y)
        wait_until(lambda: not control_window(desktop), 10, what="a left click on the icon to hide the window")
        desktop.click(right - 3, y)
        window = wait_until(lambda: control_window(desktop), 10, what="a second left click to show it")

        # The menu opens below the bar, beside the control window: looked for right of it, with
        # the pointer already where it clicks, until it is whole (two pictures alike).
        desktop.point(x, y)
        wait_until(lambda: changed_box(desktop.screenshot(), desktop.screenshot()) is None, 10,
                   what="the screen to settle")
        before = desktop.screenshot()
        desktop.click(x, y, button=3)
        beside = (window["rect"]["x"] + window["rect"]["width"] + 1, BAR_HEIGHT, width, before.size[1])
        seen = [None]

        def whole_menu():
            box = changed_box(before, desktop.screenshot(), beside)
            settled = box if box and box == seen[-1] and box[2] - box[0] > 60 and box[3] - box[1] > 30 else None
            seen.append(box)
            return settled
        menu = wait_until(whole_menu, 10, what="the menu to open on a right click")
        # Three entries of one height (« Mettre en pause », « Afficher Velumetra », « Quitter »):
        # the middle of the lowest sixth is the middle of the last one, « Quitter ».
        desktop.click((menu[0] + menu[2]) // 2, menu[1] + (menu[3] - menu[1]) * 5 // 6)
        assert app.wait_exit(20) == 0
    finally:
        app.stop()
