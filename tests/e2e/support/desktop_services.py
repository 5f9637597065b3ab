#!/usr/bin/python3
"""Stand-ins for the desktop's own services, for end-to-end tests on a private bus.

Each speaks the real interface of what a desktop runs and is driven by lines on
its standard input; it writes one JSON line per thing it was asked or did to a
record file:

    desktop_services.py serve KIND RECORD_FILE    # on the bus in DBUS_SESSION_BUS_ADDRESS

KIND                     the service                                  input lines
screensaver-kde          org.freedesktop.ScreenSaver at /ScreenSaver   lock, unlock
screensaver-xfce         org.freedesktop.ScreenSaver at
                         /org/freedesktop/ScreenSaver                  lock, unlock
screensaver-gnome        org.gnome.ScreenSaver at /org/gnome/ScreenSaver
                                                                       lock, unlock
logind                   org.freedesktop.login1 (run it on the bus the program takes as its
                         system bus): the Manager's GetSession and GetSessionByPID, one
                         session with LockedHint                       lock, unlock
shortcuts-portal         org.freedesktop.portal.Desktop with org.freedesktop.portal.GlobalShortcuts
                         (CreateSession, BindShortcuts, the Activated signal)
                                                                       activate [ID [SESSION]]

Each input line is answered by {"done": LINE} once its signals are sent. From
Python, `StandIn` runs one as a child process.
"""

from __future__ import annotations

import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SCREEN_SAVER_XML = """
<node>
  <interface name="{name}">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <method name="SetActive"><arg type="b" direction="in"/><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>
"""

SCREEN_SAVERS = {
    "screensaver-kde": ("org.freedesktop.ScreenSaver", ["/ScreenSaver"]),
    "screensaver-xfce": ("org.freedesktop.ScreenSaver", ["/org/freedesktop/ScreenSaver"]),
    "screensaver-gnome": ("org.gnome.ScreenSaver", ["/org/gnome/ScreenSaver"]),
}

LOGIND_XML = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.login1.Session">
    <property name="Id" type="s" access="read"/>
    <property name="LockedHint" type="b" access="read"/>
  </interface>
</node>
"""
LOGIND_SESSION_ID = "7"
LOGIND_SESSION_PATH = "/org/freedesktop/login1/session/_37"

PORTAL_XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <signal name="Response"><arg type="u"/><arg type="a{sv}"/></signal>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
</node>
"""
PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"


def _connect(address: str) -> Gio.DBusConnection:
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def _own(connection: Gio.DBusConnection, name: str) -> None:
    reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "RequestName", GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"),
                                 Gio.DBusCallFlags.NONE, 5000, None)
    if reply.unpack()[0] != 1:
        sys.exit(f"{name} is already owned on this bus")


def _interfaces(xml: str) -> dict[str, Gio.DBusInterfaceInfo]:
    return {info.name: info for info in Gio.DBusNodeInfo.new_for_xml(xml).interfaces}


def _plain(value):
    """A GVariant's unpacked value as JSON can hold it (variants inside dictionaries unpacked)."""
    if isinstance(value, GLib.Variant):
        return _plain(value.unpack())
    if isinstance(value, dict):
        return {key: _plain(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [_plain(item) for item in value]
    return value


class Service:
    """What every stand-in shares: its connection, its record, its input lines."""

    def __init__(self, connection: Gio.DBusConnection, record):
        self.connection = connection
        self.record = record

    def write(self, **line) -> None:
        self.record.write(json.dumps(line, ensure_ascii=False) + "\n")

    def command(self, words: list[str]) -> None:
        raise NotImplementedError


class ScreenSaver(Service):
    def __init__(self, connection, record, kind):
        super().__init__(connection, record)
        self.name, self.paths = SCREEN_SAVERS[kind]
        self.active = False
        interface = _interfaces(SCREEN_SAVER_XML.format(name=self.name))[self.name]
        for path in self.paths:
            connection.register_object(path, interface, self.on_call, None, None)
        _own(connection, self.name)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        self.write(call=method, path=path)
        if method == "GetActive":
            invocation.return_value(GLib.Variant("(b)", (self.active,)))
        else:
            invocation.return_value(GLib.Variant("(b)", (False,)))

    def command(self, words):
        self.active = words[0] == "lock"
        for path in self.paths:
            self.connection.emit_signal(None, path, self.name, "ActiveChanged", GLib.Variant("(b)", (self.active,)))


class Logind(Service):
    def __init__(self, connection, record):
        super().__init__(connection, record)
        self.locked = False
        interfaces = _interfaces(LOGIND_XML)
        connection.register_object("/org/freedesktop/login1", interfaces["org.freedesktop.login1.Manager"],
                                   self.on_call, None, None)
        connection.register_object(LOGIND_SESSION_PATH, interfaces["org.freedesktop.login1.Session"],
                                   None, self.on_property, None)
        _own(connection, "org.freedesktop.login1")

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        (argument,) = parameters.unpack()
        self.write(call=method, argument=argument)
        if method == "GetSession" and argument != LOGIND_SESSION_ID:
            invocation.return_dbus_error("org.freedesktop.login1.NoSuchSession", f"No session '{argument}' known")
            return
        invocation.return_value(GLib.Variant("(o)", (LOGIND_SESSION_PATH,)))

    def on_property(self, connection, sender, path, interface, name):
        self.write(get=name)
        return {"Id": GLib.Variant("s", LOGIND_SESSION_ID), "LockedHint": GLib.Variant("b", self.locked)}.get(name)

    def command(self, words):
        self.locked = words[0] == "lock"
        # As logind does: the new value in the changed properties.
        self.connection.emit_signal(None, LOGIND_SESSION_PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                    GLib.Variant("(sa{sv}as)", ("org.freedesktop.login1.Session",
                                                                {"LockedHint": GLib.Variant("b", self.locked)}, [])))


class ShortcutsPortal(Service):
    def __init__(self, connection, record):
        super().__init__(connection, record)
        self.interfaces = _interfaces(PORTAL_XML)
        self.sessions: list[str] = []
        self.registrations = []
        connection.register_object(PORTAL_PATH, self.interfaces[SHORTCUTS], self.on_call, self.on_property, None)
        _own(connection, PORTAL_NAME)

    @staticmethod
    def _sender_element(sender: str) -> str:
        return sender.lstrip(":").replace(".", "_")

    def _respond_later(self, request_path: str, results: dict) -> None:
        # Sent after the method's answer, as the portal does once the user (or nobody) chose.
        def respond():
            self.connection.emit_signal(None, request_path, "org.freedesktop.portal.Request", "Response",
                                        GLib.Variant("(ua{sv})", (0, results)))
            return GLib.SOURCE_REMOVE
        GLib.idle_add(respond)

    def on_property(self, connection, sender, path, interface, name):
        self.write(get=name)
        return GLib.Variant("u", 1) if name == "version" else None

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        arguments = parameters.unpack()
        self.write(call=method, sender=sender, arguments=_plain(arguments))
        options = arguments[-1]
        request_path = f"{PORTAL_PATH}/request/{self._sender_element(sender)}/{options.get('handle_token', 'none')}"
        if method == "CreateSession":
            session = f"{PORTAL_PATH}/session/{self._sender_element(sender)}/{options['session_handle_token']}"
            self.sessions.append(session)
            self.registrations.append(connection.register_object(
                session, self.interfaces["org.freedesktop.portal.Session"], self.on_session_call, None, None))
            invocation.return_value(GLib.Variant("(o)", (request_path,)))
            self._respond_later(request_path, {"session_handle": GLib.Variant("s", session)})
        elif method == "BindShortcuts":
            invocation.return_value(GLib.Variant("(o)", (request_path,)))
            bound = [(shortcut_id, {"description": GLib.Variant("s", properties.get("description", "")),
                                    "trigger_description": GLib.Variant("s", "Ctrl+Alt+V")})
                     for shortcut_id, properties in arguments[1]]
            self._respond_later(request_path, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})
        else:
            invocation.return_value(GLib.Variant("(o)", (request_path,)))
            self._respond_later(request_path, {"shortcuts": GLib.Variant("a(sa{sv})", [])})

    def on_session_call(self, connection, sender, path, interface, method, parameters, invocation):
        self.write(call=method, path=path)
        invocation.return_value(None)

    def command(self, words):
        shortcut_id = words[1] if len(words) > 1 else "toggle"
        session = words[2] if len(words) > 2 else self.sessions[-1]
        self.connection.emit_signal(None, PORTAL_PATH, SHORTCUTS, "Activated",
                                    GLib.Variant("(osta{sv})", (session, shortcut_id, int(time.time() * 1000), {})))


def serve(kind: str, record_file: str) -> None:
    connection = _connect(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    record = open(record_file, "a", buffering=1, encoding="utf-8")
    if kind in SCREEN_SAVERS:
        service = ScreenSaver(connection, record, kind)
    elif kind == "logind":
        service = Logind(connection, record)
    elif kind == "shortcuts-portal":
        service = ShortcutsPortal(connection, record)
    else:
        sys.exit(f"no stand-in for {kind}")
    service.write(ready=True)

    loop = GLib.MainLoop()

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return GLib.SOURCE_REMOVE
        service.command(line.split())
        connection.flush_sync(None)
        service.write(done=line.strip())
        return GLib.SOURCE_CONTINUE

    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    loop.run()


class StandIn:
    """One stand-in as a child process on the bus at `address`, its record read back."""

    def __init__(self, kind: str, address: str, record_file: Path, env: dict | None = None):
        self.kind = kind
        self.env = dict(env or os.environ, DBUS_SESSION_BUS_ADDRESS=address)
        self.record_file = Path(record_file)
        self.process: subprocess.Popen | None = None
        self.commands = 0

    def start(self, timeout: float = 10.0) -> "StandIn":
        self.record_file.write_text("")
        self.commands = 0
        self.process = subprocess.Popen(["/usr/bin/python3", __file__, "serve", self.kind, str(self.record_file)],
                                        env=self.env, stdin=subprocess.PIPE, text=True)
        self._wait(lambda: any(line.get("ready") for line in self.lines()), timeout, f"the {self.kind} stand-in")
        return self

    def send(self, line: str, timeout: float = 10.0) -> None:
        """Has the stand-in act on `line` and waits until its signals have left."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        self.commands += 1
        done = self.commands
        self._wait(lambda: sum(1 for entry in self.lines() if "done" in entry) >= done, timeout,
                   f"the {self.kind} stand-in to act on {line!r}")

    def calls(self, method: str | None = None) -> list[dict]:
        return [line for line in self.lines() if "call" in line and method in (None, line["call"])]

    def lines(self) -> list[dict]:
        text = self.record_file.read_text(encoding="utf-8") if self.record_file.exists() else ""
        return [json.loads(line) for line in text.splitlines() if line.endswith("}")]

    def _wait(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        while not predicate():
            if self.process.poll() is not None:
                raise RuntimeError(f"the {self.kind} stand-in ended early ({self.process.returncode})")
            if time.monotonic() > deadline:
                raise TimeoutError(f"timed out waiting for {what}")
            time.sleep(0.05)

    def stop(self) -> None:
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process and self.process.stdin:
            self.process.stdin.close()
        self.process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "serve":
        serve(sys.argv[2], sys.argv[3])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
