"""The program in a Wayland session whose compositor offers the layer shell (headless sway):
native Wayland windows, the control window an ordinary one, and the tray driven by a stand-in
host on the private session bus as on X11."""

import sys
from pathlib import Path

from harness import wait_until
from wayland_desktop import WaylandDesktop

sys.path.insert(0, str(Path(__file__).parent / "support"))
import tray_host  # noqa: E402
from tray_host import TrayHost  # noqa: E402


def control_windows(desktop):
    return [node for node in desktop.toplevels() if node["name"] == "Velumetra"]


def test_tray_shows_and_hides_the_native_control_window_and_quits():
    with WaylandDesktop() as desktop, TrayHost(desktop.env, desktop.root / "tray-host.jsonl") as host:
        app = desktop.start_app()
        try:
            # A native Wayland client: sway knows it by its application id, not as an X11 window.
            window = wait_until(lambda: control_windows(desktop), 20, what="the control window")[0]
            assert window.get("app_id") == "com.quarnsby.velumetra", window
            assert "no X11 display" not in app.stderr()
            service = f"org.kde.StatusNotifierItem-{app.pid}-1"
            wait_until(lambda: [r["service"] for r in host.registrations()] == [service], 20,
                       what="the tray item's registration")

            tray_host.activate(desktop.env, service)
            wait_until(lambda: not control_windows(desktop), 10, what="the control window to hide")
            tray_host.activate(desktop.env, service)
            wait_until(lambda: control_windows(desktop), 10, what="the control window to come back")

            tray_host.click_entry(desktop.env, service, "Quitter")
            assert app.wait_exit(20) == 0
        finally:
            app.stop()
