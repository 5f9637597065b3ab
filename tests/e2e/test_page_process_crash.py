"""The page process of the real program killed while it runs: each window's page
is loaded again in a new process, and the crash is said on standard error.

Started without WebDriver, which ends its session when a page process dies; what
the new overlay page gets back is checked in the event bus's unit tests."""

import os
import signal
import subprocess

import pytest

from harness import Desktop, wait_until


@pytest.fixture(scope="module")
def desktop():
    with Desktop() as running:
        yield running


def descendants(pid):
    found, queue = [], [pid]
    while queue:
        children = subprocess.run(["pgrep", "-P", str(queue.pop())], capture_output=True, text=True).stdout.split()
        found += map(int, children)
        queue += map(int, children)
    return found


def web_processes(pid):
    def name(child):
        try:
            return open(f"/proc/{child}/comm").read().strip()
        except OSError:
            return ""
    return {child for child in descendants(pid) if name(child).startswith("WebKitWebProces")}


def test_killed_page_process_is_replaced_and_said(desktop):
    app = desktop.start_app()
    try:
        # Pages first: a process killed before its page has loaded is not the case here.
        desktop.wait_control_window_painted()
        # Both pages share one process: killing it takes both down at once.
        first = wait_until(lambda: web_processes(app.pid), 30, what="the page process")
        assert len(first) == 1, f"both pages should share one page process, found {sorted(first)}"
        for pid in first:
            os.kill(pid, signal.SIGKILL)
        wait_until(lambda: web_processes(app.pid) - first, 30, what="a new page process")
        for label in ("main", "overlay"):
            wait_until(lambda: f"[velumetra] {label} window: its page process crashed; loading its page again"
                       in app.stderr(), 10, what=f"the {label} window's crash on standard error")
        assert app.process.poll() is None
        assert not (web_processes(app.pid) & first)
    finally:
        app.stop()
