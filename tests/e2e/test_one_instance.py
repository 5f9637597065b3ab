"""One program per user and display: a second start hands over to the running one and leaves."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
from pathlib import Path

import pytest

from harness import BINARY, STARTED_LINE, Desktop, wait_until

sys.path.insert(0, str(Path(__file__).parent / "support"))
import tray_host  # noqa: E402
from tray_host import TrayHost  # noqa: E402


@pytest.fixture(scope="module")
def host(desktop):
    with TrayHost(desktop.env, desktop.root / "tray-host.jsonl") as running:
        yield running


@pytest.fixture(scope="module")
def first(desktop, host):
    app = desktop.start_app()
    wait_until(lambda: len(host.registrations()) == 1, 20, what="the first program's tray item")
    yield app
    app.stop()


def control_windows(desktop) -> list[int]:
    """Every control window on the display, shown or not (GDK's unmapped leader window of each
    program bears the same name, not the same class)."""
    named = desktop.find_windows("^Velumetra$", visible_only=False)
    ours = desktop.run(["xdotool", "search", "--classname", r"^com\.quarnsby\.velumetra$"], check=False)
    return [window for window in named if str(window) in ours.split()]


def shown(desktop, window: int) -> bool:
    return window in desktop.find_windows("^Velumetra$")


def active_window(desktop) -> int | None:
    _, _, ids = desktop.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).partition("#")
    ids = [int(value.strip(), 16) for value in ids.split(",") if value.strip()]
    return ids[0] if ids else None


def stacked_above(desktop, upper: int, lower: int) -> bool:
    _, _, ids = desktop.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).partition("#")
    stacking = [int(value.strip(), 16) for value in ids.split(",") if value.strip()]
    return upper in stacking and lower in stacking and stacking.index(upper) > stacking.index(lower)


def tray_service(app) -> str:
    return f"org.kde.StatusNotifierItem-{app.pid}-1"


@pytest.fixture
def cover(desktop):
    """Another application's window over the control window, in front and focused."""
    process = subprocess.Popen(["xev", "-geometry", "700x800+290+0", "-name", "cover"], env=desktop.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_until(lambda: desktop.find_windows("^cover$"), what="the cover window")[0]
        desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
        wait_until(lambda: active_window(desktop) == window, 15, what="the cover window focused")
        yield window
    finally:
        process.terminate()
        process.wait()


def put_control_window(desktop, first, state: str, request):
    """Brings the first program's control window into `state`; answers the window in front of
    it, if any."""
    window = wait_until(lambda: control_windows(desktop), what="the control window")[0]
    if not shown(desktop, window):
        tray_host.click_entry(desktop.env, tray_service(first), "Afficher Velumetra")
        wait_until(lambda: shown(desktop, window), 20, what="the control window shown from the tray")
    if state == "hidden":
        tray_host.activate(desktop.env, tray_service(first))
        wait_until(lambda: not shown(desktop, window), 20, what="the control window hidden")
    elif state == "minimised":
        desktop.run(["xdotool", "windowminimize", str(window)])
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in desktop.window_state(window), 20,
                   what="the control window minimised")
    elif state == "covered":
        return request.getfixturevalue("cover")
    return None


@pytest.mark.parametrize("state, args", [
    ("shown", []),
    ("hidden", []),
    ("minimised", []),
    ("covered", []),
    # Whatever it is given, a second start only hands over.
    ("hidden", ["--no-such-option"]),
    ("hidden", ["one", "two"]),
])
def test_a_second_start_shows_the_running_program_and_ends_with_0(desktop, host, first, state, args, request):
    window = wait_until(lambda: control_windows(desktop), what="the control window")[0]
    in_front = put_control_window(desktop, first, state, request)
    registered = len(host.registrations())

    second = desktop.start_app(wait=False, args=args)
    try:
        # A second program would map its own control window: wait for the hand-over or for that.
        wait_until(lambda: second.process.poll() is not None or len(control_windows(desktop)) > 1, 60,
                   what="the second start to end or to open its own window")
        assert control_windows(desktop) == [window], "one control window on the display"
        assert len(desktop.find_windows("^overlay$", visible_only=False)) == 1, "one overlay on the display"
        assert second.wait_exit(30) == 0, second.stderr()
        assert STARTED_LINE not in second.stdout()
    finally:
        second.stop()

    wait_until(lambda: shown(desktop, window) and active_window(desktop) == window, 20,
               what=f"the first program's control window shown and focused (was {state})")
    assert "_NET_WM_STATE_HIDDEN" not in desktop.window_state(window)
    if in_front is not None:
        wait_until(lambda: stacked_above(desktop, window, in_front), 10,
                   what="the control window raised above the window that covered it")
    assert host.registrations()[registered:] == [], "no other tray item"
    assert first.process.poll() is None


@pytest.mark.parametrize("option, answer", [("--version", "Velumetra "), ("--help", "Usage: velumetra")])
def test_version_and_help_answer_by_themselves_while_it_runs(desktop, first, option, answer):
    window = wait_until(lambda: control_windows(desktop), what="the control window")[0]
    put_control_window(desktop, first, "hidden", None)
    for env in (desktop.env, {key: value for key, value in desktop.env.items()
                              if key not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}):
        result = subprocess.run([BINARY, option], env=env, capture_output=True, text=True, timeout=30)
        assert result.returncode == 0 and answer in result.stdout, result
    # They answer and leave: the running program is not asked to show itself.
    tray_host.activate(desktop.env, tray_service(first))
    wait_until(lambda: shown(desktop, window), 20, what="the control window shown by the tray")
    assert control_windows(desktop) == [window]


def test_another_display_of_the_same_user_gets_its_own_program(desktop, host, first):
    # The same session bus, as a user's second seat or nested X server would share it.
    with Desktop(session_bus=False) as other:
        other.env["DBUS_SESSION_BUS_ADDRESS"] = desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        there = other.start_app()
        try:
            wait_until(lambda: tray_service(there) in [r["service"] for r in host.registrations()], 20,
                       what="the other display's tray item")
            assert len(control_windows(other)) == 1
            assert control_windows(desktop) and len(control_windows(desktop)) == 1
        finally:
            assert there.stop() == 0


def test_a_start_after_the_running_program_was_killed_runs(desktop, host, first):
    os.kill(first.pid, signal.SIGKILL)
    first.process.wait(30)
    wait_until(lambda: not control_windows(desktop), 30, what="the killed program's windows gone")
    again = desktop.start_app()
    try:
        wait_until(lambda: len(control_windows(desktop)) == 1, 30, what="the new program's control window")
    finally:
        assert again.stop() == 0
