"""Page calls by the thousand from both windows at once, answered on the UI thread and on the
command queues, overtaking each other: each call gets its own answer, and nothing of WebKit's or of
its script engine that a waiting call holds is released off the main thread. The program runs with
`tests/support/engine_thread_check.cpp` preloaded, which reports each such release: the last
reference to a script context dropped on a command's thread races the main thread's own use of
that context, a crash once in many thousands of calls; the release shows every time."""

import os
from pathlib import Path

import pytest

from harness import wait_until

BUILD = Path(os.environ.get("VELUMETRA_BUILD_DIR", "build/test"))
CHECK = os.environ.get("VELUMETRA_ENGINE_THREAD_CHECK", str(BUILD / "tests/libengine_thread_check.so"))
REPORT = "[engine-thread-check]"

# Calls on the UI thread (answered, and failed as it runs), on a command queue, and one refused
# before it runs. Off XWayland the overlay never leaves the screens: that order answers at once.
CASES = [
    ("overlay.leave_screens", {"ok": True, "value": None}),
    ("launch_at_login.is_enabled", {"ok": True, "value": False}),
    ("event.emit_to", {"ok": False, "error": "missing argument `event`"}),
    ("window.hide", {"ok": False, "error": "operation `window.hide` is not allowed"}),
]
QUEUED = "launch_at_login.is_enabled"

# Each chain sends its next call once the one before is answered; the chains run side by side.
# The outcome lands in window.__stress, so that both windows can be kept busy at once.
START = """
const [commands, chains] = arguments;
window.__stress = null;
const answers = [];
async function chain(first) {
  for (let i = first; i < commands.length; i += chains) {
    answers[i] = await window.__VELUMETRA__.invoke(commands[i], {}).then(
      (value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error.message) }));
  }
}
Promise.all(Array.from({ length: chains }, (_, first) => chain(first))).then(
  () => { window.__stress = answers; }, (error) => { window.__stress = String(error); });
"""


@pytest.fixture(scope="module")
def checked(desktop):
    asan = desktop.env.get("ASAN_OPTIONS", "")
    # The check comes first among the program's libraries, before the sanitizer's runtime.
    env = {"LD_PRELOAD": CHECK, "ASAN_OPTIONS": f"{asan}:verify_asan_link_order=0"}
    with desktop.ready_app(extra_env=env) as driven:
        yield driven


def stress(driven, windows, commands, chains):
    for label in windows:
        driven.in_page(label, START, commands, chains)
    return {label: wait_until(lambda: driven.in_page(label, "return window.__stress"), 120,
                              what=f"the {label} window's calls answered") for label in windows}


def test_every_call_gets_its_own_answer_with_both_windows_calling_at_once(checked):
    rounds = 150
    answers = stress(checked, ("overlay", "main"), [command for _ in range(rounds) for command, _ in CASES], 4)
    expected = [answer for _ in range(rounds) for _, answer in CASES]
    assert answers == {"overlay": expected, "main": expected}


def test_nothing_a_waiting_call_holds_is_released_off_the_main_thread(desktop, checked):
    assert Path(CHECK).is_file(), CHECK
    # One call at a time: the UI thread is idle when each answer is ready, so it often takes the
    # answer before the queue's thread has let go of the call, which then has the last reference.
    answers = stress(checked, ("main",), [QUEUED] * 2000, 1)
    assert answers["main"] == [{"ok": True, "value": False}] * 2000
    # The queue runs its calls one after another and lets go of each before the next: once this
    # one is answered, every release that the calls before it made on that queue has been made.
    checked.switch_to("main")
    assert checked.execute_async(f"window.__VELUMETRA__.invoke('{QUEUED}', {{}}).then(arguments[0])") is False
    reports = [line for line in desktop.driven_output().splitlines() if REPORT in line]
    assert not reports, reports[:5]
