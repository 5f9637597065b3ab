"""Runs the real program for end-to-end tests.

A `Desktop` is a private X display (Xvfb) with a window manager (openbox), a
compositor (xcompmgr) and a private session bus, plus throw-away HOME and XDG
folders, so nothing touches the machine's own session. Every process is
started here and stopped by PID when the desktop closes.

    with Desktop() as desktop:
        app = desktop.start_app()              # waits for the start-up line
        desktop.click(10, 10)
        app.stop()

    with Desktop() as desktop:
        with desktop.driven_app() as driven:   # the app under WebDriver
            driven.switch_to("main")
            driven.execute("return document.title")
"""

from __future__ import annotations

import contextlib
import ctypes
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

# What the runtime has the web engine's processes do through the environment, and a value a user
# might set instead.
ENGINE_SETTINGS = [
    # (name, the runtime's value, a user's value)
    ("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", "0"),
    ("WEBKIT_SKIA_CPU_PAINTING_THREADS", "0", "2"),
    ("JSC_largeHeapSize", "2097152", "33554432"),
    ("JSC_numberOfGCMarkers", "1", "4"),
    ("JSC_useConcurrentGC", "0", "1"),
    ("JSC_useJIT", "0", "1"),
    ("MALLOC_TRIM_THRESHOLD_", "131072", "262144"),
]

BINARY = os.environ.get("VELUMETRA_BINARY", str(Path(__file__).resolve().parents[2] / "build/test/shell/velumetra"))
BROKEN_CONTEXT_BINARY = os.environ.get("VELUMETRA_BROKEN_CONTEXT_BINARY", "")
STARTED_LINE = "[velumetra] app started OK"
SCREEN = (1280, 800)
LEAK_SUPPRESSIONS = Path(__file__).resolve().parents[1] / "leak_suppressions.txt"
# A sanitizer build checks for leaks when the program exits, which takes a while on
# a busy machine: a program killed before it is done would hide its report.
APP_EXIT_TIMEOUT = 60.0
SANITIZER_REPORT = re.compile(r"ERROR: (?:LeakSanitizer|AddressSanitizer)|runtime error: ")


def wait_until(predicate, timeout=15.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(interval)


def _is_zombie(pid: int) -> bool:
    with contextlib.suppress(OSError):
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] == "Z"
    return True


def running(pid: int) -> bool:
    """Whether the process still runs: a child that ended and was not yet reaped does not."""
    return Path(f"/proc/{pid}").exists() and not _is_zombie(pid)


def descendants(pid: int) -> list[int]:
    found, queue = [], [pid]
    while queue:
        children = subprocess.run(["pgrep", "-P", str(queue.pop())], capture_output=True, text=True).stdout.split()
        found += map(int, children)
        queue += map(int, children)
    return found


def web_processes(pid: int) -> set[int]:
    """The page processes of the program `pid`."""
    def name(child):
        try:
            return Path(f"/proc/{child}/comm").read_text().strip()
        except OSError:
            return ""
    return {child for child in descendants(pid) if name(child).startswith("WebKitWebProces")}


def free_port() -> int:
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def stop_process(process: subprocess.Popen, timeout=10.0) -> int | None:
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return process.returncode


class App:
    """The program started directly by the harness."""

    def __init__(self, process: subprocess.Popen, stdout: Path, stderr: Path):
        self.process = process
        self.stdout_path = stdout
        self.stderr_path = stderr

    @property
    def pid(self) -> int:
        return self.process.pid

    def stdout(self) -> str:
        return self.stdout_path.read_text(errors="replace")

    def stderr(self) -> str:
        return self.stderr_path.read_text(errors="replace")

    def wait_started(self, timeout=30.0):
        def started():
            if self.process.poll() is not None:
                raise RuntimeError(f"the program ended early ({self.process.returncode}):\n{self.stderr()}")
            return STARTED_LINE in self.stdout()
        wait_until(started, timeout, what="the start-up line")

    def wait_exit(self, timeout=15.0) -> int:
        return self.process.wait(timeout)

    def stop(self) -> int | None:
        return stop_process(self.process, APP_EXIT_TIMEOUT)


class Driven:
    """The program started by WebKitWebDriver, with a W3C WebDriver session on it."""

    def __init__(self, desktop: "Desktop", port: int, driver: subprocess.Popen, binary: str | None = None,
                 args=()):
        self.desktop = desktop
        self.binary = binary or BINARY
        self.args = list(args)
        self.base = f"http://127.0.0.1:{port}"
        self.driver = driver
        self.session = None
        self.handles: dict[str, str] = {}

    def request(self, method: str, path: str, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.loads(response.read() or b"null").get("value")
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"WebDriver {method} {path}: {error.read().decode(errors='replace')}") from None

    def start(self):
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": self.binary, "args": self.args}}}}
        wait_until(lambda: self._driver_ready(), 20, what="WebKitWebDriver")
        self.session = self.request("POST", "/session", capabilities)["sessionId"]
        self._find_windows()
        return self

    def _driver_ready(self):
        try:
            return self.request("GET", "/status")["ready"] is not None
        except OSError:
            return False

    def _find_windows(self):
        def both():
            for handle in self.request("GET", f"/session/{self.session}/window/handles"):
                self.request("POST", f"/session/{self.session}/window", {"handle": handle})
                title = self.execute("return document.title")
                label = {"Velumetra": "main", "overlay": "overlay"}.get(title)
                if label:
                    self.handles[label] = handle
            return len(self.handles) == 2
        wait_until(both, 30, interval=0.3, what="both windows under WebDriver")

    def switch_to(self, label: str):
        self.request("POST", f"/session/{self.session}/window", {"handle": self.handles[label]})

    def execute(self, script: str, *args):
        return self.request("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script: str, *args):
        return self.request("POST", f"/session/{self.session}/execute/async", {"script": script, "args": list(args)})

    def in_page(self, label: str, script: str, *args):
        self.switch_to(label)
        return self.execute(script, *args)

    def app_pid(self) -> int:
        children = subprocess.run(["pgrep", "-P", str(self.driver.pid)], capture_output=True, text=True).stdout.split()
        return int(children[0]) if children else 0

    def close(self):
        pid = self.app_pid()
        if self.session:
            with contextlib.suppress(Exception):
                self.request("DELETE", f"/session/{self.session}")
        if pid:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGTERM)
            # The driver would take the program down with it before its leak check ends.
            with contextlib.suppress(TimeoutError):
                wait_until(lambda: not running(pid), APP_EXIT_TIMEOUT, what="the driven program's exit")
        stop_process(self.driver)


# What the control page last heard of the tray host: "shown", "none", or nothing yet.
TRAY_HOST_HEARD = "return document.getElementById('quit-app')?.dataset.trayHost"
# CSS animations and transitions, the views' entrance included, have all ended.
SETTLED = "return document.getAnimations().every((a) => a.playState !== 'running')"


def wait_ready(driven: "Driven", painted=True):
    """Until both pages are in use: the overlay's document complete (its module script has asked
    for its listeners by then), the control page's list drawn, the control page told whether a
    tray host shows the icon (which decides whether the control window offers « Quitter »), its
    entrance animations over and, with `painted`, its first paint on screen."""
    wait_until(lambda: driven.in_page("overlay", "return document.readyState") == "complete",
               what="the overlay page")
    wait_until(lambda: driven.in_page("main", "return document.querySelectorAll('#msg-list li').length"),
               what="the message list")
    wait_until(lambda: driven.in_page("main", TRAY_HOST_HEARD), what="the control page told of the tray host")
    if painted:
        driven.desktop.wait_control_window_painted()
    wait_until(lambda: driven.in_page("main", SETTLED), what="the entrance animations to end")


def set_control(driven: "Driven", element_id: str, value: str):
    """Sets a field of the control page as typing would: its value, then an input event."""
    driven.in_page("main", """
const [id, value] = arguments;
const field = document.getElementById(id);
field.value = value;
field.dispatchEvent(new Event('input', { bubbles: true }));
""", element_id, value)


def only_cell(driven: "Driven", cell: int):
    """Leaves one screen position checked in the settings, as clicking the cells would."""
    driven.in_page("main", """
for (const box of document.querySelectorAll('#pos-grid input[data-pos]')) {
  const wanted = Number(box.dataset.pos) === arguments[0];
  if (box.checked !== wanted) { box.checked = wanted; box.dispatchEvent(new Event('change')); }
}""", cell)


# One active message and one cell, stored as the user would have left them.
def choose_screens(driven: "Driven", value: str):
    """Chooses « Écran principal » ("primary") or « Tous les écrans » ("all")."""
    driven.in_page("main", "document.querySelector(`#screens input[value=\"${arguments[0]}\"]`).click()", value)


class Desktop:
    def __init__(self, screen=SCREEN, window_manager=True, compositor=True, session_bus=True,
                 accessibility=False):
        self.screen = screen
        self.accessibility = accessibility
        self.window_manager = window_manager
        self.compositor = compositor
        self.session_bus = session_bus
        self.processes: list[subprocess.Popen] = []
        self.apps: list[subprocess.Popen] = []
        self.root = Path(tempfile.mkdtemp(prefix="velumetra-e2e-"))
        self.env = dict(os.environ)
        # The program speaks the locale's language: English here, whatever the machine's own
        # session says, unless a test asks for another.
        for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            self.env.pop(name, None)
        self.env["LANG"] = "C.UTF-8"

    # --- life cycle -------------------------------------------------------------------
    def __enter__(self):
        try:
            self._start_display()
            if self.session_bus:
                self._start_bus()
            if self.accessibility:
                self._start_accessibility_bus()
            if self.window_manager:
                self._start_window_manager()
            if self.compositor:
                compositor = self._spawn(["xcompmgr"])
                wait_until(lambda: self._compositor_running(compositor), 15, what="the compositor")
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        for process in reversed(self.processes):
            stop_process(process, timeout=APP_EXIT_TIMEOUT if process in self.apps else 5)
        self.processes.clear()
        reports = self.sanitizer_reports()
        shutil.rmtree(self.root, ignore_errors=True)
        if reports:
            raise AssertionError("sanitizer reports from the program:\n" + "\n".join(reports))

    def sanitizer_reports(self) -> list[str]:
        """What the sanitizers said in any program started here (leaks are found at exit)."""
        reports = []
        for log in sorted(self.root.glob("*.err")):
            text = log.read_text(errors="replace")
            match = SANITIZER_REPORT.search(text)
            if match:
                reports.append(f"--- {log.name}\n{text[max(0, match.start() - 200):][:20000]}")
        return reports

    def _spawn(self, command, env=None, **kwargs) -> subprocess.Popen:
        process = subprocess.Popen(command, env=env or self.env, stdin=subprocess.DEVNULL,
                                   stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                                   stderr=kwargs.pop("stderr", subprocess.DEVNULL), **kwargs)
        self.processes.append(process)
        return process

    def _x_server(self, displayfd: int) -> list[str]:
        """The X server's command line; it writes its display number to `displayfd`."""
        width, height = self.screen
        return ["Xvfb", "-displayfd", str(displayfd), "-screen", "0", f"{width}x{height}x24",
                "-nolisten", "tcp", "+extension", "RANDR"]

    def _start_display(self):
        read_end, write_end = os.pipe()
        self._spawn(self._x_server(write_end), pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        home = self.root / "home"
        for folder in ("home", "home/.config", "home/.local/share", "home/.cache", "runtime"):
            (self.root / folder).mkdir(parents=True, exist_ok=True)
        (self.root / "runtime").chmod(0o700)
        self.env.update({
            "DISPLAY": f":{number}",
            "HOME": str(home),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_DATA_HOME": str(home / ".local/share"),
            "XDG_CACHE_HOME": str(home / ".cache"),
            "XDG_RUNTIME_DIR": str(self.root / "runtime"),
            "ASAN_OPTIONS": "detect_leaks=1",
            "LSAN_OPTIONS": f"suppressions={LEAK_SUPPRESSIONS}:print_suppressions=0",
            "NO_AT_BRIDGE": "1",
            # Every start checks for an update: through a proxy that refuses at once, so no
            # test reaches the publisher. Update tests exempt their loopback server (NO_PROXY).
            "https_proxy": "http://127.0.0.1:9",
            "HTTPS_PROXY": "http://127.0.0.1:9",
            # The program asks the system bus whether the session is locked: never the machine's
            # own, whose lock screen a test must not follow. A test gives it a private one.
            "DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={self.root / 'no-system-bus'}",
        })
        self.env.pop("XDG_SESSION_ID", None)
        for name in ("no_proxy", "NO_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"):
            self.env.pop(name, None)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)

    def _start_bus(self):
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.another_session_bus()

    def another_session_bus(self) -> str:
        """The address of a further private session bus: a program started with it is another
        user's as far as the bus can tell, so it runs beside the one on the desktop's bus."""
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("the session bus did not start")
        return address

    def _start_accessibility_bus(self):
        """The bus that screen readers listen on, announced on the session bus; programs started
        here then offer their accessibility tree on it."""
        self.env.pop("NO_AT_BRIDGE", None)
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_until(lambda: "org.a11y.Bus" in self.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.ListNames"], check=False), 15, what="the accessibility bus")

    def accessibility_tree(self, application="com.quarnsby.velumetra") -> list:
        """[depth, role, name, states] of every node the program offers, read as a screen reader
        reads it."""
        script = Path(__file__).parent / "support" / "atspi_tree.py"
        return json.loads(self.run(["/usr/bin/python3", str(script), application]) or "[]")

    def _start_window_manager(self, attempts=3):
        # Seen once in CI: the window manager never came up on a fresh display. Start it
        # again rather than lose the whole test, and keep its words for the report.
        for attempt in range(attempts):
            log = self.root / f"openbox-{attempt}.log"
            process = self._spawn(["openbox", "--sm-disable"], stdout=log.open("w"),
                                  stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and process.poll() is None:
                if self._wm_running():
                    return
                time.sleep(0.05)
            stop_process(process, timeout=5)
            print(f"window manager attempt {attempt + 1} failed (status {process.returncode}): "
                  f"{log.read_text(errors='replace')}", file=sys.stderr)
        raise RuntimeError("the window manager did not start")

    def _compositor_running(self, process: subprocess.Popen) -> bool:
        """A compositing manager owns the screen's _NET_WM_CM_S0 selection while it composites."""
        if process.poll() is not None:
            raise RuntimeError(f"the compositor ended with status {process.returncode}")
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XGetSelectionOwner.restype = ctypes.c_ulong
        xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(self.env["DISPLAY"].encode())
        if not display:
            return False
        try:
            return xlib.XGetSelectionOwner(display, xlib.XInternAtom(display, b"_NET_WM_CM_S0", 0)) != 0
        finally:
            xlib.XCloseDisplay(display)

    def _wm_running(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    # --- the program ------------------------------------------------------------------
    # The binary defaults to BINARY as it is when called: the benchmarks point it at the release build.
    def start_app(self, binary: str | None = None, extra_env=None, wait=True, args=()) -> App:
        binary = binary or BINARY
        env = dict(self.env, **(extra_env or {}))
        stdout = self.root / f"app-{len(self.processes)}.out"
        stderr = self.root / f"app-{len(self.processes)}.err"
        process = self._spawn([binary, *args], env=env, stdout=stdout.open("w"), stderr=stderr.open("w"))
        self.apps.append(process)
        app = App(process, stdout, stderr)
        if wait:
            app.wait_started()
        return app

    @contextlib.contextmanager
    def driven_app(self, extra_env=None, binary: str | None = None, args=()):
        """The program started by WebKitWebDriver, with `args` on its command line."""
        port = free_port()
        env = dict(self.env, VELUMETRA_AUTOMATION="1", **(extra_env or {}))
        driver = self._spawn(["WebKitWebDriver", f"--port={port}"], env=env,
                             stdout=(self.root / "driver.out").open("w"),
                             stderr=(self.root / "driver.err").open("w"))
        driven = Driven(self, port, driver, binary, args)
        try:
            yield driven.start()
        finally:
            driven.close()

    @contextlib.contextmanager
    def ready_app(self, extra_env=None, binary: str | None = None, painted=True, args=()):
        """The program under WebDriver once both its pages are in use (see `wait_ready`)."""
        with self.driven_app(extra_env, binary, args) as driven:
            wait_ready(driven, painted)
            yield driven

    def driven_output(self) -> str:
        """What the program under WebDriver has written to its standard error so far, its pages'
        console lines among it."""
        path = self.root / "driver.err"
        return path.read_text(errors="replace") if path.exists() else ""

    # --- looking and touching ---------------------------------------------------------
    @property
    def screen_env(self) -> dict:
        """The environment whose DISPLAY shows what reaches the screen (a nested compositor's
        host, where the test desktop has one)."""
        return self.env

    def run(self, command, check=True, env=None) -> str:
        result = subprocess.run(command, env=env or self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command} failed: {result.stderr}")
        return result.stdout

    def screenshot(self):
        """The whole screen as the X server holds it, read in this process: a tool started for
        each shot spent about a third of a second of CPU on it, which tests polling the screen
        took from the program they watch and from any test running beside them."""
        from PIL import ImageGrab
        return ImageGrab.grab(xdisplay=self.env["DISPLAY"]).convert("RGB")

    def click(self, x: int, y: int, button: int = 1):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def find_windows(self, name: str, visible_only=True) -> list[int]:
        command = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else []) + ["--name", name]
        # A window destroyed while xdotool walks the tree makes it die on an X error
        # with nothing printed, which would read as "no such window": ask again.
        for _ in range(10):
            result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
            if "X Error" not in result.stderr:
                return [int(w) for w in result.stdout.split()]
            time.sleep(0.05)
        raise RuntimeError(f"{command} kept failing: {result.stderr}")

    def geometry(self, window: int) -> dict:
        """Absolute position and size of a client window, from xwininfo."""
        info = self.run(["xwininfo", "-id", str(window)])
        fields = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return {"x": int(fields["Absolute upper-left X"]), "y": int(fields["Absolute upper-left Y"]),
                "width": int(fields["Width"]), "height": int(fields["Height"])}

    def work_area(self) -> tuple[int, int, int, int]:
        """x, y, width and height of the screen less the panels, as the window manager says."""
        values = self.run(["xprop", "-root", "_NET_WORKAREA"]).split("=")[1].split(",")
        return tuple(int(value) for value in values[:4])

    def frame_extents(self, window: int) -> tuple[int, int, int, int]:
        """Left, right, top and bottom of the window manager's frame around a client window."""
        def known():
            out = self.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check=False)
            return "=" in out and out
        return tuple(int(value) for value in wait_until(known, what="the frame").split("=")[1].split(","))

    def control_window_size(self, window: int) -> tuple[int, int]:
        """The control window's inner size here: 500 x 780 where that fits with its frame in the
        work area, else the work area's height (on the default 1280 x 800 screen openbox's frame
        takes 21 of it)."""
        _, _, top, bottom = self.frame_extents(window)
        return 500, min(780, self.work_area()[3] - top - bottom)

    def wait_control_window_painted(self, timeout=30.0):
        """Without a GPU the web views' first paint can take seconds: wait for the control
        page's dark background before judging anything on screen."""
        def painted():
            windows = self.find_windows("^Velumetra$")
            if not windows:
                return False
            box = self.geometry(windows[0])
            return self.screenshot().getpixel((box["x"] + box["width"] // 2, box["y"] + box["height"] - 80)) == (13, 12, 10)
        wait_until(painted, timeout, interval=0.2, what="the control page's first paint")

    def stacking_order(self) -> list[int]:
        """The top-level windows (frames, unmanaged windows), bottom first."""
        listed = self.run(["xwininfo", "-root", "-children"])
        return [int(match, 16) for match in reversed(re.findall(r"^\s+(0x[0-9a-f]+) ", listed, re.M))]

    def toplevel_of(self, window: int) -> int:
        """The window manager's frame of a client window, or the window itself when unframed."""
        while True:
            tree = self.run(["xwininfo", "-tree", "-id", str(window)])
            root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
            if parent in (0, root):
                return window
            window = parent

    def window_state(self, window: int) -> str:
        return self.run(["xprop", "-id", str(window), "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE",
                         "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS"], check=False)
