"""GNOME's window manager and compositor as test desktops: mutter (and GNOME Shell on it) in a
Wayland session with XWayland, nested in an Xvfb, and mutter as the X11 window manager and
compositor of an Xvfb (GNOME's X11 session). Each has its own display, bus and home, as the X11
`Desktop` it builds on, and every process is started and ended by PID.

In the Wayland session the program and the test clients reach mutter through its Wayland socket
and its XWayland display (`env`); the pointer and the keyboard are driven, and the screen read, on
the host Xvfb whose window shows mutter's output at its own size (`host_env`).

    with MutterWaylandDesktop() as desktop:
        app = desktop.start_app()                      # an XWayland client
        native = desktop.start_client("wayland", "beneath", 400, 300)
        desktop.click(10, 10)                          # on the host, into mutter
        desktop.log()                                  # what mutter wrote

    with MutterX11Desktop() as desktop:                # mutter --x11 on the Xvfb
        ...
"""

from __future__ import annotations

import json
import re
import subprocess
import sys
from pathlib import Path

from harness import SCREEN, Desktop, wait_until

CLICK_LOGGER = Path(__file__).parent / "support" / "click_logger.py"
WAYLAND_SOCKET = "velumetra-mutter"

# What mutter writes about a window it takes for a legacy full-screen program, or that asked to be
# activated without saying when.
OVERLAY_WARNINGS = re.compile(r"Treating resize request of legacy application|"
                              r"_NET_ACTIVE_WINDOW message with a timestamp of 0")

# A private bus that starts no services: GNOME Shell asks the system bus for the login manager
# at start and gives up without one, and on the session bus it would have a dozen of the
# desktop's services started (calendars, accounts, portals, key ring), which it runs without.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
"""


class Client:
    """A click logger started on the desktop: what it wrote, and its process."""

    def __init__(self, process: subprocess.Popen, log: Path):
        self.process = process
        self.log_path = log

    def records(self) -> list[dict]:
        lines = self.log_path.read_text(errors="replace").splitlines()
        return [json.loads(line) for line in lines if line.startswith("{")]

    def presses(self) -> int:
        return sum(1 for record in self.records() if "press" in record)

    def keys(self) -> str:
        return "".join(record["key"] for record in self.records() if "key" in record)

    def focused(self) -> bool:
        states = [record["focus"] for record in self.records() if "focus" in record]
        return bool(states) and states[-1]


class MutterDesktop(Desktop):
    """What both sessions share: mutter's log, and the test clients."""

    def __init__(self, screen=SCREEN):
        super().__init__(screen, window_manager=True, compositor=False)
        self.mutter_log = self.root / "mutter.log"

    def log(self) -> str:
        return self.mutter_log.read_text(errors="replace")

    def overlay_warnings(self) -> list[str]:
        return [line for line in self.log().splitlines() if OVERLAY_WARNINGS.search(line)]

    def start_client(self, backend: str, title: str, width: int, height: int, maximised=False,
                     above=False) -> Client:
        log = self.root / f"client-{title}.jsonl"
        env = dict(self.env, GDK_BACKEND=backend)
        command = [sys.executable, str(CLICK_LOGGER), title, str(width), str(height)]
        command += ["--maximised"] * maximised + ["--above"] * above
        process = self._spawn(command, env=env, stdout=log.open("w"), stderr=subprocess.STDOUT)
        client = Client(process, log)
        wait_until(lambda: process.poll() is None and any("ready" in r for r in client.records()), 20,
                   what=f"the {title} window")
        return client

    # --- the pointer and the keys, where the screen is --------------------------------------
    def pointer(self, *command):
        return self.run(["xdotool", *command], env=self.screen_env)

    def click(self, x: int, y: int, button: int = 1):
        self.pointer("mousemove", str(x), str(y), "click", str(button))

    def drag(self, start: tuple[int, int], end: tuple[int, int]):
        """Presses at `start`, moves to `end` by a few steps and lets go, as a hand would."""
        self.pointer("mousemove", str(start[0]), str(start[1]), "mousedown", "1")
        steps = 6
        for step in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * step // steps
            y = start[1] + (end[1] - start[1]) * step // steps
            self.pointer("mousemove", str(x), str(y))
        self.pointer("mouseup", "1")

    def type(self, text: str):
        self.pointer("type", text)

    def _wm_command(self) -> list[str]:
        raise NotImplementedError

    def _start_window_manager(self, attempts=1):
        self._spawn(self._wm_command(), env=self._wm_env(), stdout=self.mutter_log.open("w"),
                    stderr=subprocess.STDOUT)
        self._wait_window_manager()

    def _wm_env(self) -> dict:
        return dict(self.env)

    def _wait_window_manager(self):
        wait_until(self._wm_running, 30, what="mutter")


class MutterX11Desktop(MutterDesktop):
    """GNOME's X11 session: mutter as the window manager and compositing manager of the Xvfb."""

    def _wm_command(self):
        return ["mutter", "--x11", "--replace", "--sm-disable"]

    def _wait_window_manager(self):
        wait_until(lambda: self._wm_running() and self._compositor_running(self.processes[-1]), 30,
                   what="mutter to manage and composite the screen")


class MutterWaylandDesktop(MutterDesktop):
    """GNOME's Wayland session: mutter (or, with `shell`, GNOME Shell) nested in the Xvfb as a
    Wayland compositor with XWayland, on a dummy output of the Xvfb's size."""

    def __init__(self, screen=SCREEN, shell=False):
        super().__init__(screen)
        self.shell = shell
        self.host_env: dict = {}

    def _wm_command(self):
        program = "gnome-shell" if self.shell else "mutter"
        return [program, "--nested", "--wayland", f"--wayland-display={WAYLAND_SOCKET}", "--sm-disable"]

    def _wm_env(self):
        width, height = self.screen
        env = dict(self.env, MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{width}x{height}",
                   XDG_SESSION_TYPE="wayland", RUNNING_UNDER_GDM="1")
        if self.shell:
            env["DBUS_SYSTEM_BUS_ADDRESS"] = self._quiet_bus("system")
        return env

    def _start_bus(self):
        if not self.shell:
            super()._start_bus()
            return
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._quiet_bus("session")

    def _quiet_bus(self, kind: str) -> str:
        config = self.root / f"{kind}-bus.conf"
        config.write_text(BUS_CONFIG.format(kind=kind, socket=self.root / f"{kind}-bus"))
        bus = self._spawn(["dbus-daemon", "--config-file", str(config), "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError(f"the {kind} bus did not start")
        return address

    def _wait_window_manager(self):
        runtime = Path(self.env["XDG_RUNTIME_DIR"])
        mutter = self.processes[-1]

        def xwayland():
            if mutter.poll() is not None:
                raise RuntimeError(f"mutter ended ({mutter.returncode}):\n{self.log()}")
            named = re.search(r"Using public X11 display (:\d+)", self.log())
            authority = sorted(runtime.glob(".mutter-Xwaylandauth.*"))
            return named and authority and (runtime / WAYLAND_SOCKET).exists() and (named.group(1), authority[0])
        display, authority = wait_until(xwayland, 60, what="mutter's Wayland socket and XWayland display")
        self.host_env = dict(self.env)
        self.env.update({"DISPLAY": display, "XAUTHORITY": str(authority), "WAYLAND_DISPLAY": WAYLAND_SOCKET,
                         "XDG_SESSION_TYPE": "wayland"})
        # mutter manages XWayland's windows once it has taken the display as its window manager.
        # XWayland starts with the first client that connects, and under load that first
        # connection is at times never answered while the next one is at once: a question left
        # unanswered for seconds is ended and asked again, within the same wait.
        def managed():
            try:
                out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                     capture_output=True, text=True, timeout=5).stdout
            except subprocess.TimeoutExpired:
                return False
            return "window id" in out
        wait_until(managed, 60, what="mutter to manage XWayland's windows")

    # --- where the screen and the input devices are: the host ---------------------------------
    @property
    def screen_env(self) -> dict:
        return self.host_env

    def screenshot(self):
        from PIL import ImageGrab
        return ImageGrab.grab(xdisplay=self.host_env["DISPLAY"]).convert("RGB")
