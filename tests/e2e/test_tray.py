"""The tray icon and the control window's visibility, driven through a stand-in
tray host on the desktop's private session bus, the way a panel would."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

from harness import TRAY_HOST_HEARD, Desktop, running, set_control, wait_until
from screen_probe import FLASH_STARTS, RECORD_FLASH_STARTS

sys.path.insert(0, str(Path(__file__).parent / "support"))
import tray_host  # noqa: E402
from tray_host import TrayHost  # noqa: E402

PAUSE = "Mettre en pause"
RESUME = "Reprendre"
SHOW = "Afficher Velumetra"
QUIT = "Quitter"
NO_HOST_LINE = "[velumetra] no tray host on the session bus; the tray icon will appear when one starts"

POWER_STATE = "return document.getElementById('power').getAttribute('aria-checked')"
QUIT_BUTTON = """
const button = document.getElementById('quit-app');
const box = button.getBoundingClientRect();
return {shown: !button.hidden && box.width > 0, name: button.getAttribute('aria-label'),
        centre: [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]};
"""


class Tray:
    """The program's tray item as the host sees it."""

    def __init__(self, desktop: Desktop, pid: int):
        self.env = desktop.env
        self.service = f"org.kde.StatusNotifierItem-{pid}-1"

    def activate(self):
        tray_host.activate(self.env, self.service)

    def right_click(self):
        tray_host.right_click(self.env, self.service)

    def middle_click(self):
        tray_host.middle_click(self.env, self.service)

    def choose(self, label: str):
        tray_host.click_entry(self.env, self.service, label)

    def entries(self):
        return tray_host.menu_entries(self.env, self.service)


class Screen:
    """What the window manager shows of the program's windows."""

    def __init__(self, desktop: Desktop):
        self.desktop = desktop

    def window(self, name: str) -> int:
        found = wait_until(lambda: self.desktop.find_windows(f"^{name}$"), what=f"the {name} window")
        assert len(found) == 1, found
        return found[0]

    def shown(self, window: int) -> bool:
        return window in self.desktop.find_windows("^Velumetra$")

    def wait_shown(self, window: int):
        wait_until(lambda: self.shown(window), 20, what="the control window on screen")

    def wait_hidden(self, window: int):
        wait_until(lambda: not self.shown(window), 20, what="the control window off screen")

    def root_windows(self, prop: str) -> list[int]:
        out = self.desktop.run(["xprop", "-root", prop])
        _, _, ids = out.partition("#")
        return [int(value.strip(), 16) for value in ids.split(",") if value.strip()]

    def active(self) -> int | None:
        ids = self.root_windows("_NET_ACTIVE_WINDOW")
        return ids[0] if ids else None

    def above(self, upper: int, lower: int) -> bool:
        stacking = self.root_windows("_NET_CLIENT_LIST_STACKING")
        return upper in stacking and lower in stacking and stacking.index(upper) > stacking.index(lower)

    def minimise(self, window: int):
        self.desktop.run(["xdotool", "windowminimize", str(window)])
        self.wait_hidden(window)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in self.desktop.window_state(window), 15,
                   what="the window manager to mark the window minimised")

    def close(self, window: int):
        """A close request from the window manager, as its close button sends one."""
        self.desktop.run(["wmctrl", "-i", "-c", hex(window)])

    def in_front_and_focused(self, window: int, cover: int | None = None) -> bool:
        return self.shown(window) and self.active() == window and (cover is None or self.above(window, cover))


def alive(pid: int) -> bool:
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


@pytest.fixture
def cover_factory():
    """Another application's window laid over the control window."""
    started = []

    def make(desktop: Desktop, screen: Screen) -> int:
        process = subprocess.Popen(["xev", "-geometry", "700x800+290+0", "-name", "cover"], env=desktop.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started.append(process)
        window = screen.window("cover")
        desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
        wait_until(lambda: screen.active() == window, 15, what="the cover window focused")
        return window

    yield make
    for process in started:
        process.terminate()
        process.wait()


# --- one program under WebDriver, with the host up before it ---------------------------

@pytest.fixture(scope="module")
def host(desktop):
    with TrayHost(desktop.env, desktop.root / "tray-host.jsonl") as running:
        yield running


@pytest.fixture(scope="module")
def driven(host, driven):
    """The shared program, started once the host is up."""
    return driven


@pytest.fixture(scope="module")
def tray(desktop, host, driven):
    item = Tray(desktop, driven.app_pid())
    wait_until(lambda: any(r["service"] == item.service for r in host.registrations()),
               what="the item's registration")
    return item


@pytest.fixture(scope="module")
def screen(desktop):
    return Screen(desktop)


@pytest.fixture(scope="module")
def main_window(screen, driven):
    return screen.window("Velumetra")


@pytest.fixture
def shown(screen, tray, main_window):
    """Each test starts with the control window on screen and in front."""
    if not screen.shown(main_window):
        tray.choose(SHOW)
        screen.wait_shown(main_window)
    return main_window


def test_registers_its_own_name_with_the_host(host, tray):
    registrations = [r for r in host.registrations() if r["service"] == tray.service]
    assert len(registrations) == 1
    assert tray_host.name_owner(tray.env, tray.service) == registrations[0]["sender"]
    assert tray_host.item_property(tray.env, tray.service, "Id") == "main-tray"
    assert tray_host.item_property(tray.env, tray.service, "ToolTip")[2] == "Velumetra"
    assert tray_host.item_property(tray.env, tray.service, "ItemIsMenu") is False
    (width, height, pixels), = tray_host.item_property(tray.env, tray.service, "IconPixmap")
    assert width > 0 and len(pixels) == width * height * 4


def test_the_menu_holds_exactly_resume_show_and_quit(tray):
    # The flashing is off at start: the first entry resumes it.
    assert [(e["label"], e["enabled"], e["visible"], e["type"], e["children"]) for e in tray.entries()] == [
        (RESUME, True, True, "standard", 0),
        (SHOW, True, True, "standard", 0),
        (QUIT, True, True, "standard", 0),
    ]


def test_the_first_entry_follows_the_power_switch_and_orders_it_as_a_click_would(desktop, tray, driven):
    signals = tray_host.MenuSignals(tray.env, tray.service)
    try:
        driven.in_page("overlay", RECORD_FLASH_STARTS)
        power_id = tray.entries()[0]["id"]
        driven.switch_to("main")
        assert driven.execute(POWER_STATE) == "false"

        # The switch clicked in the window: the entry names the pause, and the host is told.
        driven.execute("document.getElementById('power').click()")
        wait_until(lambda: tray.entries()[0]["label"] == PAUSE, what="the entry to name the pause")
        wait_until(lambda: (power_id, PAUSE) in signals.labels_updated(), what="the host told of the new label")

        # The entry chosen: the switch goes off as a click would turn it, and the entry follows.
        tray.choose(PAUSE)
        wait_until(lambda: driven.in_page("main", POWER_STATE) == "false", what="the switch off from the tray")
        wait_until(lambda: tray.entries()[0]["label"] == RESUME, what="the entry to name the resume")
        assert signals.labels_updated()[-1] == (power_id, RESUME)
        assert driven.in_page("main", "return document.getElementById('power-label').textContent") == "En pause"

        # And on again: the overlay flashes, at the pace the window set.
        set_control(driven, "min-interval", "1")
        set_control(driven, "max-interval", "1")
        tray.choose(RESUME)
        wait_until(lambda: driven.in_page("main", POWER_STATE) == "true", what="the switch on from the tray")
        wait_until(lambda: driven.in_page("overlay", FLASH_STARTS), 20, what="a flash after the resume")
        wait_until(lambda: tray.entries()[0]["label"] == PAUSE, what="the entry to name the pause again")
        assert [label for _, label in signals.labels_updated()] == [PAUSE, RESUME, PAUSE]
        assert all(member == "ItemsPropertiesUpdated" for member, _ in signals.seen()), signals.seen()
    finally:
        signals.close()
        # Left as the file's other tests expect it: off, at the usual pace.
        if driven.in_page("main", POWER_STATE) == "true":
            driven.in_page("main", "document.getElementById('power').click()")
        set_control(driven, "min-interval", "8")
        set_control(driven, "max-interval", "12")
        wait_until(lambda: tray.entries()[0]["label"] == RESUME, what="the entry back to the resume")


def test_left_click_hides_a_shown_window_and_shows_a_hidden_one(screen, tray, shown):
    tray.activate()
    screen.wait_hidden(shown)
    tray.activate()
    screen.wait_shown(shown)
    wait_until(lambda: screen.in_front_and_focused(shown), 20, what="the control window in front and focused")


def test_right_and_middle_clicks_leave_the_window_as_it_is(screen, tray, shown):
    # Each click is followed by a left click, handled after it, which must toggle the window from
    # where it was: had the first click toggled it too, the left click would put it back. Both
    # kinds of click are tried on a shown and on a hidden window.
    for click in (tray.right_click, tray.middle_click, tray.middle_click, tray.right_click):
        was_shown = screen.shown(shown)
        click()
        tray.activate()
        if was_shown:
            screen.wait_hidden(shown)
        else:
            screen.wait_shown(shown)


def test_left_click_hides_a_covered_window_then_brings_it_to_the_front(desktop, screen, tray, shown, cover_factory):
    cover = cover_factory(desktop, screen)
    assert screen.above(cover, shown)
    tray.activate()
    screen.wait_hidden(shown)
    tray.activate()
    wait_until(lambda: screen.in_front_and_focused(shown, cover), 20, what="the control window above the cover")


def test_left_click_restores_a_minimised_window(screen, tray, shown):
    screen.minimise(shown)
    tray.activate()
    wait_until(lambda: screen.in_front_and_focused(shown), 20, what="the control window restored")
    assert "_NET_WM_STATE_HIDDEN" not in screen.desktop.window_state(shown)


@pytest.mark.parametrize("state", ["shown", "covered", "hidden", "minimised"])
def test_show_entry_brings_the_window_to_the_front_and_never_hides_it(desktop, screen, tray, shown, cover_factory,
                                                                      state):
    cover = cover_factory(desktop, screen) if state in ("shown", "covered") else None
    if state == "hidden":
        tray.activate()
        screen.wait_hidden(shown)
    elif state == "minimised":
        screen.minimise(shown)
    for _ in range(2):  # a second choice must not undo the first
        tray.choose(SHOW)
        wait_until(lambda: screen.in_front_and_focused(shown, cover), 20, what="the control window in front")
    # A left click, handled after the second choice, hides the window only if that choice left it
    # on screen.
    tray.activate()
    screen.wait_hidden(shown)


def test_closing_the_window_hides_it_and_the_tray_brings_it_back_as_it_was(screen, tray, shown, driven):
    driven.switch_to("main")
    assert driven.execute(POWER_STATE) == "false"
    driven.execute("document.getElementById('power').click(); window.__beforeClose = 'kept';")
    assert driven.execute(POWER_STATE) == "true"
    pid = driven.app_pid()

    screen.close(shown)
    screen.wait_hidden(shown)

    # The same program answers the tray after the close: it did not quit.
    tray.activate()
    screen.wait_shown(shown)
    assert alive(pid)
    assert driven.app_pid() == pid
    driven.switch_to("main")
    assert driven.execute(POWER_STATE) == "true"
    assert driven.execute("return window.__beforeClose") == "kept", "the page was not reloaded"
    driven.execute("document.getElementById('power').click()")
    assert driven.execute(POWER_STATE) == "false"


# --- programs of their own, started and ended by each test ------------------------------

@pytest.fixture
def bare_desktop():
    with Desktop() as running:
        yield running


def test_without_a_host_it_says_so_once_and_registers_whenever_one_starts(bare_desktop):
    app = bare_desktop.start_app()
    try:
        wait_until(lambda: NO_HOST_LINE in app.stderr(), 20, what="the no-host line")
        tray = Tray(bare_desktop, app.pid)
        host = TrayHost(bare_desktop.env, bare_desktop.root / "late-host.jsonl")
        # The host starts and stops three times: each registration with a new host also shows
        # that the program has seen the one before it go.
        for _ in range(3):
            with host:
                wait_until(lambda: [r["service"] for r in host.registrations()] == [tray.service], 20,
                           what="the item's registration")
        assert app.stderr().count(NO_HOST_LINE) == 1
        assert NO_HOST_LINE + "\n" in app.stderr()
        assert app.process.poll() is None
    finally:
        app.stop()


@pytest.mark.parametrize("state", ["shown", "hidden", "minimised"])
def test_quit_ends_the_program_with_status_0(bare_desktop, state):
    with TrayHost(bare_desktop.env, bare_desktop.root / "host.jsonl") as host:
        app = bare_desktop.start_app()
        try:
            tray = Tray(bare_desktop, app.pid)
            wait_until(lambda: host.registrations(), 20, what="the item's registration")
            screen = Screen(bare_desktop)
            window = screen.window("Velumetra")
            if state == "hidden":
                tray.activate()
                screen.wait_hidden(window)
            elif state == "minimised":
                screen.minimise(window)
            tray.choose(QUIT)
            assert app.wait_exit(15) == 0
        finally:
            app.stop()


def test_a_close_request_on_the_overlay_is_left_alone(bare_desktop):
    app = bare_desktop.start_app()
    try:
        screen = Screen(bare_desktop)
        main = screen.window("Velumetra")
        overlay = screen.window("overlay")
        screen.close(overlay)
        # The close rule leaves the control window alone, and the overlay refuses
        # the close: the tray's toggle, handled after the request, is the barrier.
        tray = Tray(bare_desktop, app.pid)
        tray.activate()
        screen.wait_hidden(main)
        assert app.process.poll() is None, app.stderr()
        assert bare_desktop.find_windows("^overlay$"), "the overlay is still mapped"
    finally:
        app.stop()


# --- without a tray host: the control window's own « Quitter » ---------------------------

def quit_button(driven, heard: str) -> dict:
    """The control window's « Quitter » once its page has heard `heard` ("shown" or "none") of
    the tray host."""
    wait_until(lambda: driven.in_page("main", TRAY_HOST_HEARD) == heard, 20,
               what=f"the control page told the tray host is {heard}")
    return driven.in_page("main", QUIT_BUTTON)


def test_the_control_window_offers_quit_while_no_host_shows_the_icon(bare_desktop):
    with bare_desktop.ready_app() as driven:
        button = quit_button(driven, "none")
        assert button["shown"] and button["name"] == "Quitter Velumetra", button
        # A panel starting and ending while the program runs: the tray's menu takes over, then
        # hands back.
        host = TrayHost(bare_desktop.env, bare_desktop.root / "late-host.jsonl")
        for _ in range(2):
            with host:
                assert not quit_button(driven, "shown")["shown"]
            assert quit_button(driven, "none")["shown"]


def test_a_watcher_with_no_host_registered_shows_no_icon_so_quit_stays(bare_desktop):
    with TrayHost(bare_desktop.env, bare_desktop.root / "watcher.jsonl", with_host=False), \
            bare_desktop.ready_app() as driven:
        assert quit_button(driven, "none")["shown"]
        tray_host.register_host(bare_desktop.env, "org.kde.StatusNotifierHost-4242")
        assert not quit_button(driven, "shown")["shown"]


def test_with_a_host_at_start_the_control_window_offers_no_quit(bare_desktop):
    with TrayHost(bare_desktop.env, bare_desktop.root / "host.jsonl"), bare_desktop.ready_app() as driven:
        assert not quit_button(driven, "shown")["shown"]


def test_the_quit_button_clicked_ends_the_program(bare_desktop):
    # The program under WebDriver is the driver's child, whose status it keeps: a crash would
    # still show, as a sanitizer report, when the desktop closes.
    with bare_desktop.ready_app() as driven:
        x, y = quit_button(driven, "none")["centre"]
        window = Screen(bare_desktop).window("Velumetra")
        box = bare_desktop.geometry(window)
        pid = driven.app_pid()
        bare_desktop.click(box["x"] + x, box["y"] + y)
        wait_until(lambda: not running(pid), 30, what="the program to end")

