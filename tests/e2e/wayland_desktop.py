"""A headless Wayland desktop for end-to-end tests: sway (wlroots, headless backend, software
rendering) with a private session bus and throw-away HOME and XDG folders.

sway refuses to run as root, so it runs as the unprivileged account `nobody` with its own
runtime folder; the program under test (root) reaches it through the socket's full path. The
rest (the program, WebDriver, leak checks, stopping every process by PID) is the X11
`Desktop`'s.

    with WaylandDesktop() as desktop:
        app = desktop.start_app()                 # waits for the start-up line
        desktop.sway("output", desktop.output, "mode", "1024x768")
        shot = desktop.screenshot()               # grim
        desktop.click(10, 10)                     # through a VNC pointer (wayvnc)
"""

from __future__ import annotations

import json
import os
import shutil
import socket
import struct
import subprocess
import time

from harness import LEAK_SUPPRESSIONS, Desktop, free_port, wait_until

OUTPUT = "HEADLESS-1"
UNPRIVILEGED = ("nobody", "nogroup")

SWAY_CONFIG = """\
output {output} mode {width}x{height} position 0 0
xwayland disable
default_border none
"""
# What the program keeps of an output's usable height for the compositor's title bar, which no
# Wayland compositor tells (README, « Small screens »).
FRAME_ALLOWANCE = 72
# Buttons as RFB numbers them in its pointer event's mask.
VNC_BUTTONS = {1: 1, 2: 2, 3: 4}


class VncPointer:
    """The smallest RFB client that moves and clicks the pointer of a wayvnc server: the
    headless compositor has no input device, and wayvnc gives it a virtual pointer."""

    def __init__(self, port: int):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        version = self._read(12)
        if not version.startswith(b"RFB "):
            raise RuntimeError(f"not a VNC server: {version!r}")
        self.sock.sendall(b"RFB 003.008\n")
        count = self._read(1)[0]
        types = self._read(count)
        if 1 not in types:
            raise RuntimeError(f"the VNC server wants authentication: {list(types)}")
        self.sock.sendall(bytes([1]))
        if struct.unpack(">I", self._read(4))[0] != 0:
            raise RuntimeError("the VNC server refused the connection")
        self.sock.sendall(bytes([1]))  # shared
        width, height = struct.unpack(">HH", self._read(4))
        self._read(16)
        name_length = struct.unpack(">I", self._read(4))[0]
        self._read(name_length)
        self.size = (width, height)

    def _read(self, count: int) -> bytes:
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise RuntimeError("the VNC server closed the connection")
            data += chunk
        return data

    def pointer(self, x: int, y: int, buttons: int):
        self.sock.sendall(struct.pack(">BBHH", 5, buttons, x, y))

    def click(self, x: int, y: int, button: int = 1):
        self.pointer(x, y, 0)
        self.pointer(x, y, VNC_BUTTONS[button])
        self.pointer(x, y, 0)

    def close(self):
        self.sock.close()


class WaylandDesktop(Desktop):
    # Formatted with the output's name and size.
    sway_config = SWAY_CONFIG

    def __init__(self, screen=(1280, 800), session_bus=True):
        super().__init__(screen, window_manager=False, compositor=False, session_bus=session_bus)
        self.root.chmod(0o755)  # sway, as nobody, reads its configuration in here
        self.output = OUTPUT
        self.sway_socket = ""
        self._pointer: VncPointer | None = None

    def close(self):
        if self._pointer:
            self._pointer.close()
            self._pointer = None
        super().close()

    def _start_display(self):
        self._start_compositor()
        self._prepare_app_env()

    def _start_compositor(self):
        runtime = self.root / "sway-runtime"
        home = self.root / "sway-home"
        for folder in (runtime, home):
            folder.mkdir()
            shutil.chown(folder, *UNPRIVILEGED)
        runtime.chmod(0o700)
        config = self.root / "sway.config"
        width, height = self.screen
        config.write_text(self.sway_config.format(output=self.output, width=width, height=height))
        config.chmod(0o644)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home),
               "XDG_RUNTIME_DIR": str(runtime), "WLR_BACKENDS": "headless",
               "WLR_HEADLESS_OUTPUTS": "1", "WLR_RENDERER": "pixman",
               "WLR_LIBINPUT_NO_DEVICES": "1"}
        log = self.root / "sway.log"
        process = self._spawn(["setpriv", f"--reuid={UNPRIVILEGED[0]}", f"--regid={UNPRIVILEGED[1]}",
                               "--clear-groups", "sway", "-c", str(config)], env=env,
                              stdout=log.open("w"), stderr=subprocess.STDOUT)

        def ready():
            if process.poll() is not None:
                raise RuntimeError(f"sway ended ({process.returncode}): {log.read_text(errors='replace')}")
            sockets = list(runtime.glob("sway-ipc.*.sock"))
            displays = [p for p in runtime.glob("wayland-*") if not p.name.endswith(".lock")]
            return (sockets[0], displays[0]) if sockets and displays else None
        ipc, display = wait_until(ready, 20, what="sway's sockets")
        self.sway_socket = str(ipc)
        self.wayland_display = str(display)
        wait_until(lambda: self._output_mode() == self.screen, 10, what="the headless output")

    def _prepare_app_env(self):
        home = self.root / "home"
        for folder in ("home", "home/.config", "home/.local/share", "home/.cache", "runtime"):
            (self.root / folder).mkdir(parents=True, exist_ok=True)
        (self.root / "runtime").chmod(0o700)
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "no_proxy", "NO_PROXY", "http_proxy",
                     "HTTP_PROXY", "all_proxy", "ALL_PROXY"):
            self.env.pop(name, None)
        self.env.update({
            "WAYLAND_DISPLAY": self.wayland_display,
            "XDG_SESSION_TYPE": "wayland",
            "HOME": str(home),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_DATA_HOME": str(home / ".local/share"),
            "XDG_CACHE_HOME": str(home / ".cache"),
            "XDG_RUNTIME_DIR": str(self.root / "runtime"),
            "ASAN_OPTIONS": "detect_leaks=1",
            "LSAN_OPTIONS": f"suppressions={LEAK_SUPPRESSIONS}:print_suppressions=0",
            "NO_AT_BRIDGE": "1",
            "https_proxy": "http://127.0.0.1:9",
            "HTTPS_PROXY": "http://127.0.0.1:9",
            # The headless compositor draws with pixman and takes no DMA-BUF, through which
            # WebKit hands over what it composites with GL; a desktop with a GPU takes them.
            "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
        })

    # --- the compositor -----------------------------------------------------------------
    def sway(self, *command, message_type=None):
        args = ["swaymsg", "-r", "-s", self.sway_socket]
        if message_type:
            args += ["-t", message_type]
        result = subprocess.run(args + list(command), capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise RuntimeError(f"swaymsg {command or message_type}: {result.stdout}{result.stderr}")
        return json.loads(result.stdout) if result.stdout.strip() else None

    def _output_mode(self):
        for output in self.sway(message_type="get_outputs"):
            if output["name"] == self.output and output.get("current_mode"):
                mode = output["current_mode"]
                return (mode["width"], mode["height"])
        return None

    def set_mode(self, width: int, height: int):
        self.sway("output", self.output, "mode", f"{width}x{height}")
        wait_until(lambda: self._output_mode() == (width, height), 10, what="the new output mode")

    def toplevels(self) -> list[dict]:
        """The ordinary windows in sway's tree (layer surfaces are not among them)."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.sway(message_type="get_tree"))
        return found

    def screenshot(self, whole_layout=False):
        """The first output, or every output in one picture (one moment for all of them)."""
        from PIL import Image
        path = self.root / f"shot-{time.monotonic_ns()}.png"
        where = [] if whole_layout else ["-o", self.output]
        subprocess.run(["grim", *where, str(path)], env=self.env, check=True,
                       capture_output=True, timeout=30)
        return Image.open(path).convert("RGB")

    def click(self, x: int, y: int, button: int = 1):
        self._vnc_pointer().click(x, y, button)

    def point(self, x: int, y: int):
        """Moves the pointer there, pressing nothing (sway draws it in screenshots)."""
        self._vnc_pointer().pointer(x, y, 0)

    def _vnc_pointer(self) -> VncPointer:
        if self._pointer is None:
            port = free_port()
            self._spawn(["wayvnc", "-o", self.output, "127.0.0.1", str(port)],
                        stdout=(self.root / "wayvnc.log").open("w"), stderr=subprocess.STDOUT)
            self._pointer = wait_until(lambda: self._try_vnc(port), 20, interval=0.1,
                                       what="the VNC pointer")
        return self._pointer

    @staticmethod
    def _try_vnc(port: int):
        try:
            return VncPointer(port)
        except OSError:
            return None
