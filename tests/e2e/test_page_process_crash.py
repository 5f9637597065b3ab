"""A page process of the real program killed while it runs: the window's page
comes back, the overlay flashing again with the settings it had, the control
page usable with its list intact, and each crash said on standard error."""

import os
import signal
import subprocess

import pytest

from harness import Desktop, wait_until

FLASHED = "return document.getElementById('flash').textContent"
TEXTS = "return [...document.querySelectorAll('#msg-list .msg-text')].map((e) => e.textContent)"
ACTIVE_TEXTS = "return [...document.querySelectorAll('#msg-list li.msg.active .msg-text')].map((e) => e.textContent)"


@pytest.fixture(scope="module")
def desktop():
    with Desktop() as running:
        yield running


@pytest.fixture(scope="module")
def driven(desktop):
    with desktop.driven_app() as session:
        for label in ("main", "overlay"):
            wait_until(lambda: session.in_page(label, "return document.readyState") == "complete",
                       what=f"the {label} page")
        wait_until(lambda: session.in_page("main", TEXTS), what="the message list")
        yield session


def descendants(pid):
    found, queue = [], [pid]
    while queue:
        parent = queue.pop()
        children = subprocess.run(["pgrep", "-P", str(parent)], capture_output=True, text=True).stdout.split()
        for child in map(int, children):
            found.append(child)
            queue.append(child)
    return found


def web_processes(driven):
    result = []
    for pid in descendants(driven.app_pid()):
        try:
            name = open(f"/proc/{pid}/comm").read().strip()
        except OSError:
            continue
        if name.startswith("WebKitWebProces"):
            result.append(pid)
    return result


def marked(driven, label):
    try:
        return driven.in_page(label, "return window.__beforeCrash === true")
    except RuntimeError:  # the window's page is gone or between documents
        return False


def page_ready(driven, label):
    try:
        return driven.in_page(label, "return window.__beforeCrash === undefined && document.readyState === 'complete'")
    except RuntimeError:
        return False


def kill_page_process_of(driven, label):
    """Kills page processes one at a time until the one behind `label` is found; answers the
    process that replaced it once the window's page is back."""
    other = "overlay" if label == "main" else "main"
    for pid in web_processes(driven):
        before = set(web_processes(driven))
        for each in ("main", "overlay"):
            driven.in_page(each, "window.__beforeCrash = true")
        os.kill(pid, signal.SIGKILL)
        wait_until(lambda: not marked(driven, "main") or not marked(driven, "overlay"), 20,
                   what="a page to lose its process")
        hit = not marked(driven, label)
        for each in (label, other):
            wait_until(lambda: page_ready(driven, each) or marked(driven, each), 30, what=f"the {each} page back")
        if hit:
            return (set(web_processes(driven)) - before).pop()
    raise AssertionError(f"no page process found for {label}")


def set_field(driven, field, value):
    driven.in_page("main", """
const field = document.getElementById(arguments[0]);
field.value = arguments[1];
field.dispatchEvent(new Event('input', { bubbles: true }));""", field, value)


def test_a_killed_control_page_process_comes_back_with_its_list(desktop, driven):
    texts = driven.in_page("main", TEXTS)
    kill_page_process_of(driven, "main")
    assert wait_until(lambda: driven.in_page("main", TEXTS), 20, what="the list drawn") == texts
    # Usable: a test flash goes through it to the overlay.
    driven.in_page("overlay", "document.getElementById('flash').textContent = ''")
    driven.in_page("main", "document.getElementById('test-now').click()")
    wait_until(lambda: driven.in_page("overlay", FLASHED), 20, what="a test flash from the reloaded page")
    assert "main window: its page process crashed" in (desktop.root / "driver.err").read_text(errors="replace")


def test_a_killed_overlay_process_comes_back_flashing(desktop, driven):
    # Found by killing it once (and checked to come back); the second kill is the one watched.
    overlay_process = kill_page_process_of(driven, "overlay")
    driven.in_page("main", "document.getElementById('test-mode').click()")
    set_field(driven, "min-interval", "0.6")
    set_field(driven, "max-interval", "0.7")
    driven.in_page("main", "document.getElementById('power').click()")
    wait_until(lambda: driven.in_page("overlay", FLASHED), 20, what="flashing before the crash")

    driven.in_page("overlay", "window.__beforeCrash = true")
    os.kill(overlay_process, signal.SIGKILL)
    wait_until(lambda: page_ready(driven, "overlay"), 30, what="the overlay page back")
    # A fresh page flashes only if it got the last settings (a short test-mode rhythm, the
    # control page's texts) and the start order again.
    flashed = wait_until(lambda: driven.in_page("overlay", FLASHED), 20, what="flashing after the crash")
    assert flashed in driven.in_page("main", ACTIVE_TEXTS)
    assert driven.in_page("main", "return document.getElementById('power').getAttribute('aria-checked')") == "true"
    assert "overlay window: its page process crashed" in (desktop.root / "driver.err").read_text(errors="replace")
    driven.in_page("main", "document.getElementById('power').click()")
