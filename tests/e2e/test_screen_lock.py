"""« Pause écran verrouillé » in the real program: while a desktop service says the session is
locked or its screensaver runs, scheduled flashes are held back (the page's `flash-paused` events
say why), the control window says so, and flashes come back by themselves at unlock. The
services are stand-ins speaking the real interfaces on the desktop's private session bus, and
logind on a private bus the program takes as its system bus. Each phase waits for what the
schedule did, not for a time."""

from __future__ import annotations

import sys
from pathlib import Path

import pytest

from harness import set_control, wait_until
from held_flashes import counted_with
from screen_probe import RECORD_FLASH_STARTS

sys.path.insert(0, str(Path(__file__).parent / "support"))
from desktop_services import LOGIND_SESSION_ID, StandIn  # noqa: E402

RECORD_SKIPS = """
window.__skipped = [];
document.getElementById('flash').addEventListener('flash-paused',
  (event) => window.__skipped.push(event.detail && event.detail.reason));
"""
SKIPPED = "return window.__skipped.filter((reason) => reason === 'screen-locked').length"
NOTE = "return document.getElementById('show-note').textContent"
LOCKED_NOTE = "Écran verrouillé — reprise au déverrouillage"
# A session id logind does not know: the program then asks for the session of its process.
UNKNOWN_SESSION_ID = "9"


counts, wait_counts = counted_with(SKIPPED)


def note(driven):
    return driven.in_page("main", NOTE)


@pytest.fixture(scope="module")
def system_bus(desktop):
    return desktop.another_session_bus()


@pytest.fixture(scope="module")
def logind(desktop, system_bus):
    with StandIn("logind", system_bus, desktop.root / "logind.jsonl", desktop.env) as running:
        yield running


@pytest.fixture(scope="module")
def driven(desktop, logind, system_bus):
    """The program flashing every 0.3 to 0.4 s, its flashes and held-back flashes recorded."""
    env = {"DBUS_SYSTEM_BUS_ADDRESS": system_bus, "XDG_SESSION_ID": UNKNOWN_SESSION_ID}
    with desktop.ready_app(painted=False, extra_env=env) as session:
        session.in_page("overlay", RECORD_FLASH_STARTS)
        session.in_page("overlay", RECORD_SKIPS)
        set_control(session, "min-interval", "0.3")
        set_control(session, "max-interval", "0.4")
        session.in_page("main", "document.getElementById('power').click()")
        yield session


def held_back_while_locked(driven, lock):
    """Locks with `lock()`, then waits until, once the page has held one back (it has heard of
    the lock then), two more in a row were held back; answers the counts then."""
    start = wait_counts(driven, "a flash before the lock", flashes=1)
    lock()
    first = wait_counts(driven, "a flash held back", skipped=1, since=start)
    later = wait_counts(driven, "two more held back", skipped=2, since=first)
    assert later[0] == first[0], f"flashes shown on the locked screen: {later}"
    wait_until(lambda: note(driven) == LOCKED_NOTE, 10, what="the control window's word on the lock")
    return later


def back_after_unlock(driven, unlock, since):
    unlock()
    back = wait_counts(driven, "a flash after the unlock", flashes=1, since=since)
    again = wait_counts(driven, "another flash after the unlock", flashes=1, since=back)
    assert again[1] == back[1], f"flashes held back after the unlock: {again}"
    assert note(driven) == ""


@pytest.mark.parametrize("kind", ["screensaver-kde", "screensaver-xfce", "screensaver-gnome"])
def test_a_screensaver_holds_flashes_back_until_it_stops(desktop, driven, kind):
    # Each starts after the program, as a desktop's may: the program hears it from then on.
    with StandIn(kind, desktop.env["DBUS_SESSION_BUS_ADDRESS"], desktop.root / f"{kind}.jsonl") as saver:
        # Asked at the path it answers on (KDE's at the second the program tries).
        wait_until(lambda: saver.calls("GetActive"), 15, what="the program to ask the screensaver")
        assert {call["path"] for call in saver.calls("GetActive")} == {saver_path(kind)}
        locked = held_back_while_locked(driven, lambda: saver.send("lock"))
        if kind == "screensaver-kde":
            # « Tester » is the user asking: it flashes on a locked screen too.
            driven.in_page("main", "document.getElementById('test-now').click()")
            tested = wait_counts(driven, "the test flash", flashes=1, since=locked)
            locked = wait_counts(driven, "still held back after the test flash", skipped=1, since=tested)
            assert locked[0] == tested[0]
        back_after_unlock(driven, lambda: saver.send("unlock"), locked)


def saver_path(kind):
    return {"screensaver-kde": "/ScreenSaver", "screensaver-xfce": "/org/freedesktop/ScreenSaver",
            "screensaver-gnome": "/org/gnome/ScreenSaver"}[kind]


def test_a_screensaver_that_ends_while_it_runs_holds_nothing_back(desktop, driven):
    saver = StandIn("screensaver-gnome", desktop.env["DBUS_SESSION_BUS_ADDRESS"], desktop.root / "ending.jsonl")
    saver.start()
    try:
        wait_until(lambda: saver.calls("GetActive"), 15, what="the program to ask the screensaver")
        locked = held_back_while_locked(driven, lambda: saver.send("lock"))
    finally:
        saver.stop()
    back_after_unlock(driven, lambda: None, locked)


def test_logind_finds_the_session_and_its_locked_hint_holds_flashes_back(driven, logind):
    # The program's session id is one logind does not know: it then asks for its process's.
    lookups = [(call["call"], call["argument"]) for call in logind.calls()]
    assert lookups == [("GetSession", UNKNOWN_SESSION_ID), ("GetSessionByPID", driven.app_pid())]
    assert {"get": "LockedHint"} in logind.lines()
    locked = held_back_while_locked(driven, lambda: logind.send("lock"))
    back_after_unlock(driven, lambda: logind.send("unlock"), locked)


def test_with_the_switch_off_flashes_go_on_while_locked(driven, logind):
    driven.in_page("main", "document.getElementById('pause-locked').click()")
    try:
        logind.send("lock")
        locked = counts(driven)
        shown = wait_counts(driven, "flashes on the locked screen with the switch off", flashes=3, since=locked)
        assert shown[1] == locked[1], f"flashes held back with the switch off: {shown}"
        assert note(driven) == ""
        # On again while locked: held back from now on, with the word.
        driven.in_page("main", "document.getElementById('pause-locked').click()")
        wait_counts(driven, "flashes held back with the switch on again", skipped=2, since=shown)
        assert note(driven) == LOCKED_NOTE
    finally:
        logind.send("unlock")
    wait_until(lambda: note(driven) == "", 10, what="the word gone at the unlock")


def test_a_session_logind_knows_by_its_id_is_asked_directly(desktop, system_bus, logind):
    asked = len(logind.calls())
    # On a session bus of its own, so that it runs beside the program under test.
    app = desktop.start_app(extra_env={"DBUS_SESSION_BUS_ADDRESS": desktop.another_session_bus(),
                                       "DBUS_SYSTEM_BUS_ADDRESS": system_bus, "XDG_SESSION_ID": LOGIND_SESSION_ID})
    try:
        wait_until(lambda: len([line for line in logind.lines() if line.get("get") == "LockedHint"]) >= 2, 20,
                   what="the new program to read its session's hint")
        assert [(call["call"], call["argument"]) for call in logind.calls()[asked:]] == [
            ("GetSession", LOGIND_SESSION_ID)]
    finally:
        assert app.stop() == 0
