"""Start-up, window placement and exit of the real program."""

import os
import subprocess

import pytest

from harness import BROKEN_CONTEXT_BINARY, ENGINE_SETTINGS, SCREEN, STARTED_LINE, wait_until, web_processes


@pytest.fixture(scope="module")
def app(desktop):
    started = desktop.start_app()
    wait_until(lambda: desktop.find_windows("^overlay$"), what="the overlay window")
    control = wait_until(lambda: desktop.find_windows("^Velumetra$"), what="the control window")[0]
    wait_until(lambda: managed(desktop, control), what="the window manager to take the control window")
    yield started
    started.stop()


def managed(desktop, window) -> bool:
    """The window manager has framed the window: it writes the frame's extents last."""
    return "=" in desktop.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check=False)


def only_window(desktop, name):
    windows = desktop.find_windows(name)
    assert len(windows) == 1, f"expected one visible window named {name}, found {windows}"
    return windows[0]


def test_writes_the_start_up_line_once(app):
    assert app.stdout() == STARTED_LINE + "\n"


def test_control_window_is_centred_decorated_and_fixed_size(desktop, app):
    window = only_window(desktop, "^Velumetra$")
    width, height = desktop.control_window_size(window)
    geometry = wait_until(lambda: (box := desktop.geometry(window))["height"] == height and box,
                          what=f"the control window {height} high")
    assert (geometry["width"], geometry["height"]) == (width, height)
    assert abs(geometry["x"] + 250 - SCREEN[0] // 2) <= 2
    hints = desktop.window_state(window)
    # Fixed size: the minimum and maximum sizes are both the configured size.
    assert f"minimum size: 500 by {height}" in hints and f"maximum size: 500 by {height}" in hints
    assert "_NET_WM_STATE_SKIP_TASKBAR" not in hints
    actions = desktop.run(["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"])
    assert "_NET_WM_ACTION_MINIMIZE" in actions and "_NET_WM_ACTION_CLOSE" in actions
    assert "MAXIMIZE" not in actions and "_NET_WM_ACTION_RESIZE" not in actions
    frame_extents = desktop.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"])
    top = int(frame_extents.split("=")[1].split(",")[2])
    assert top > 0, "the control window has a title bar"


def test_overlay_covers_the_screen_above_other_windows_unmanaged(desktop, app):
    window = only_window(desktop, "^overlay$")
    full_screen = {"x": 0, "y": 0, "width": SCREEN[0], "height": SCREEN[1]}
    wait_until(lambda: desktop.geometry(window) == full_screen, 10, what="the overlay to cover the screen")
    # No window manager's rules apply to it (a full-screen program's, a panel's strut, a frame, the
    # focus): it is override-redirect, never framed nor managed.
    assert "Override Redirect State: yes" in desktop.run(["xwininfo", "-id", str(window)])
    assert "not found" in desktop.run(["xprop", "-id", str(window), "WM_STATE"], check=False)
    stacking = desktop.stacking_order()
    control = desktop.toplevel_of(only_window(desktop, "^Velumetra$"))
    assert window in stacking and stacking.index(window) > stacking.index(control), "above the control window"


@pytest.fixture
def window_beneath(desktop, app):
    """A plain X client under the overlay that reports the clicks it gets."""
    log = desktop.root / "xev.log"
    with log.open("w") as out:
        process = subprocess.Popen(["xev", "-geometry", "200x150+60+500", "-event", "button",
                                    "-name", "beneath"], env=desktop.env, stdout=out,
                                   stderr=subprocess.DEVNULL)
    try:
        beneath = wait_until(lambda: desktop.find_windows("^beneath$"), what="the window beneath")[0]
        wait_until(lambda: managed(desktop, beneath), what="the window manager to take the window beneath")
        yield desktop.geometry(beneath), log
    finally:
        process.terminate()
        process.wait()


def test_overlay_lets_clicks_through(desktop, window_beneath):
    geometry, log = window_beneath
    desktop.click(geometry["x"] + 100, geometry["y"] + 75)
    wait_until(lambda: "ButtonPress" in log.read_text(), 5, what="the click beneath the overlay")


def test_overlay_is_transparent(desktop, window_beneath):
    geometry, _ = window_beneath
    # xev paints its window white; an opaque overlay would paint it over. The overlay's page is
    # given until its first paint: a window that never lets the white through fails here.
    point = (geometry["x"] + 100, geometry["y"] + 75)
    wait_until(lambda: min(desktop.screenshot().getpixel(point)) > 240, 30, interval=0.2,
               what=f"the white window beneath the overlay at {point}")


def web_process_settings(app_pid) -> dict:
    web = wait_until(lambda: web_processes(app_pid), 30, what="the page process")
    environment = dict(entry.split("=", 1) for entry in
                       open(f"/proc/{min(web)}/environ").read().split("\0") if "=" in entry)
    return {name: environment.get(name) for name, _, _ in ENGINE_SETTINGS}


def test_the_web_process_gets_the_runtimes_engine_settings_and_a_users_own_win(desktop, app):
    assert web_process_settings(app.pid) == {name: ours for name, ours, _ in ENGINE_SETTINGS}
    users = {name: theirs for name, _, theirs in ENGINE_SETTINGS}
    # Beside the running program: on a bus of its own, as another user's would be.
    started = desktop.start_app(extra_env={**users, "DBUS_SESSION_BUS_ADDRESS": desktop.another_session_bus()})
    try:
        assert web_process_settings(started.pid) == users
    finally:
        started.stop()


def test_ends_cleanly_on_sigterm(desktop):
    app = desktop.start_app(extra_env={"DBUS_SESSION_BUS_ADDRESS": desktop.another_session_bus()})
    assert app.stop() == 0


def test_exits_101_when_the_context_cannot_be_built(desktop):
    assert BROKEN_CONTEXT_BINARY, "the broken-context build is not known"
    windows_before = desktop.find_windows("^(overlay|Velumetra)$", visible_only=False)
    app = desktop.start_app(BROKEN_CONTEXT_BINARY, wait=False)
    assert app.wait_exit() == 101
    lines = app.stderr().strip().splitlines()
    assert len(lines) == 1 and "generated context failed" in lines[0]
    assert app.stdout() == ""
    assert desktop.find_windows("^(overlay|Velumetra)$", visible_only=False) == windows_before


def test_says_clearly_when_there_is_no_display():
    env = dict(os.environ, DISPLAY=":99999")
    result = subprocess.run([os.environ.get("VELUMETRA_BINARY", "")], env=env, capture_output=True,
                            text=True, timeout=30)
    assert result.returncode != 0
    assert "display" in result.stderr


def test_a_failed_setup_ends_start_up_with_its_own_line(desktop):
    # Without a session bus the tray cannot be built, which fails the setup hook.
    app = desktop.start_app(extra_env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/velumetra-bus"},
                            wait=False)
    assert app.wait_exit(30) != 0
    fatal = [line for line in app.stderr().splitlines() if "setup" in line]
    assert len(fatal) == 1 and fatal[0].startswith("Failed to setup app: the tray icon needs a session bus"), \
        app.stderr()
    assert STARTED_LINE not in app.stdout()
