"""Which display the real program opens inside a Wayland session whose compositor offers no
layer shell (weston, as GNOME), what the full-screen pause can see there, and what it says when
there is no X11 display to open."""

import subprocess
from pathlib import Path

import pytest

from harness import stop_process, wait_until
from held_flashes import wait_full_screen_reach

WAYLAND_SOCKET = "velumetra-wayland-0"


@pytest.fixture(scope="module")
def wayland(desktop):
    """A real Wayland compositor (headless) on the desktop's runtime folder, beside its X server."""
    socket = Path(desktop.env["XDG_RUNTIME_DIR"]) / WAYLAND_SOCKET
    log = desktop.root / "weston.log"
    process = subprocess.Popen(["weston", "--backend=headless-backend.so", f"--socket={WAYLAND_SOCKET}",
                                "--idle-time=0", "--no-config"], env=desktop.env,
                               stdin=subprocess.DEVNULL, stdout=log.open("w"), stderr=subprocess.STDOUT)
    try:
        wait_until(lambda: socket.exists() or process.poll() is not None, 20, what="the Wayland socket")
        if process.poll() is not None:
            raise RuntimeError(f"weston did not start: {log.read_text(errors='replace')}")
        yield WAYLAND_SOCKET
    finally:
        stop_process(process)


def test_opens_its_windows_on_x11_beside_a_wayland_display(desktop, wayland):
    app = desktop.start_app(extra_env={"WAYLAND_DISPLAY": wayland})
    try:
        # Without the layer shell, keep-above and the input shape would do nothing on a native
        # Wayland surface, so both windows must be X11 windows (XWayland in a real session).
        wait_until(lambda: desktop.find_windows("^Velumetra$") and desktop.find_windows("^overlay$"), 20,
                   what="both windows on the X display")
    finally:
        app.stop()


def test_the_full_screen_switch_says_that_wayland_windows_stay_unseen(desktop, wayland):
    # Through XWayland the window manager tells of X11 windows only: a native Wayland window in
    # full screen cannot hold the flashes back, and the settings say so under the switch.
    with desktop.ready_app(extra_env={"WAYLAND_DISPLAY": wayland}, painted=False) as driven:
        shown, text, name, described_by = wait_full_screen_reach(driven, "x11-windows")
        assert (shown, described_by) == (False, "full-screen-note"), "the note shows outside the settings view"
        driven.in_page("main", "document.getElementById('to-settings').click()")
        shown, text, name, _ = wait_full_screen_reach(driven, "x11-windows")
        assert shown
        assert text == ("Ce bureau ne montre que ses fenêtres X11\u00a0: une fenêtre Wayland en plein écran "
                        "ne suspend pas les messages.")
        assert name == "Limite de la pause en plein écran"


def test_without_an_x11_display_it_says_so_and_exits(desktop, wayland):
    app = desktop.start_app(extra_env={"WAYLAND_DISPLAY": wayland, "DISPLAY": ""}, wait=False)
    try:
        status = app.wait_exit(30)
    finally:
        app.stop()
    assert status != 0
    assert "XWayland" in app.stderr(), app.stderr()
    assert app.stdout() == ""
