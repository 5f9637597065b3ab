"""Orders on the command line, as users bind them to keys: `velumetra --pause`, `--resume`,
`--toggle` and `--test` hand the order to the program that runs on the display, which runs it as
its power switch or « Tester » would, and the start ends at once with status 0 without opening
anything. With no program running, --resume and --toggle start it flashing, --test starts it and
flashes once, and --pause does nothing."""

from __future__ import annotations

import subprocess
import time

import pytest

from harness import BINARY, STARTED_LINE, wait_ready, wait_until
from screen_probe import FLASH_STARTS, RECORD_FLASH_STARTS

POWER = "return document.getElementById('power').getAttribute('aria-checked')"
# The measure the overlay sends after a flash, shown under the duration once it has one.
MEASURED = "return !document.getElementById('display-time').hidden"


def give(env, option) -> subprocess.CompletedProcess:
    """A start of the program with `option`, as a desktop's shortcut runs it."""
    started = time.monotonic()
    result = subprocess.run([BINARY, option], env=env, capture_output=True, text=True, timeout=60)
    result.seconds = time.monotonic() - started
    return result


def control_windows(desktop) -> list[int]:
    return desktop.find_windows("^Velumetra$", visible_only=False)


def power(driven) -> bool:
    return driven.in_page("main", POWER) == "true"


def flashes(driven) -> int:
    return len(driven.in_page("overlay", FLASH_STARTS))


def flash_gone(driven):
    """Until the last flash has gone: a flash shown over one of the same text and place would
    change nothing the recording sees."""
    wait_until(lambda: driven.in_page("overlay", "return document.getElementById('flash').style.opacity") != "1",
               what="the last flash gone")


@pytest.fixture(scope="module")
def running(desktop, driven):
    """The program under WebDriver, its flashes recorded, and its control windows as they are."""
    driven.in_page("overlay", RECORD_FLASH_STARTS)
    return control_windows(desktop)


# [switch before, option, switch after, flashes it asks for]
RUNNING_CASES = [
    (False, "--pause", False, 0),
    (True, "--pause", False, 0),
    (False, "--resume", True, 0),
    (True, "--resume", True, 0),
    (False, "--toggle", True, 0),
    (True, "--toggle", False, 0),
    (False, "--test", False, 1),
    (True, "--test", True, 1),
]


@pytest.mark.parametrize("before, option, after, flashed", RUNNING_CASES)
def test_an_order_is_handed_to_the_running_program(desktop, driven, running, before, option, after, flashed):
    if power(driven) != before:
        driven.in_page("main", "document.getElementById('power').click()")
        wait_until(lambda: power(driven) == before, what="the switch as the case starts")
    flash_gone(driven)
    seen = flashes(driven)

    result = give(desktop.env, option)
    assert (result.returncode, result.stdout, result.stderr) == (0, "", ""), result
    if flashed:
        # Its flash must be gone before the next one starts, or the next could land on it
        # unseen on a busy machine.
        wait_until(lambda: flashes(driven) >= seen + flashed, 30, what="the flash the order asked for")
        flash_gone(driven)
    # A test flash ordered after it comes after it: once it is on screen, the order has run.
    assert give(desktop.env, "--test").returncode == 0
    wait_until(lambda: flashes(driven) >= seen + flashed + 1, 30, what="the test flash after the order")

    assert power(driven) == after
    assert control_windows(desktop) == running, "no program of its own, and no window shown"


def test_orders_in_quick_succession_each_run_in_turn(desktop, driven, running):
    if power(driven):
        driven.in_page("main", "document.getElementById('power').click()")
        wait_until(lambda: not power(driven), what="the switch off")
    starts = [subprocess.Popen([BINARY, "--toggle"], env=desktop.env) for _ in range(3)]
    assert [start.wait(60) for start in starts] == [0, 0, 0]
    flash_gone(driven)
    seen = flashes(driven)
    assert give(desktop.env, "--test").returncode == 0
    wait_until(lambda: flashes(driven) > seen, 30, what="the test flash after the three toggles")
    assert power(driven), "three toggles from off end on"


# [option, what the new program's switch shows, whether it flashed once at start]
NONE_RUNNING_CASES = [
    ("--resume", True, False),
    ("--toggle", True, False),
    ("--test", False, True),
]


@pytest.mark.parametrize("option, on, flashed", NONE_RUNNING_CASES)
def test_with_none_running_the_order_starts_the_program(desktop, option, on, flashed):
    # Another user's bus: the program under test on this display stays out of it.
    bus = {"DBUS_SESSION_BUS_ADDRESS": desktop.another_session_bus()}
    with desktop.driven_app(extra_env=bus, args=[option]) as driven:
        wait_ready(driven, painted=False)
        wait_until(lambda: power(driven) == on, 30, what=f"the switch {'on' if on else 'off'} after the start")
        if flashed:
            wait_until(lambda: driven.in_page("main", MEASURED), 30, what="the flash at start, measured")
        # The program runs on and takes later orders.
        assert give(dict(desktop.env, **bus), "--toggle").returncode == 0
        wait_until(lambda: power(driven) != on, 30, what="the switch after a later toggle")


def test_a_pause_with_none_running_does_nothing(desktop):
    env = dict(desktop.env, DBUS_SESSION_BUS_ADDRESS=desktop.another_session_bus())
    windows = control_windows(desktop)
    result = give(env, "--pause")
    assert (result.returncode, result.stdout, result.stderr) == (0, "", ""), result
    assert STARTED_LINE not in result.stdout
    # The program would run in the start's own process, which has ended: no window of its own
    # came (one of a program ending from an earlier test may go meanwhile).
    assert set(control_windows(desktop)) <= set(windows)
