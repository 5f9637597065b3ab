#!/usr/bin/python3
"""A stand-in tray host for end-to-end tests.

`serve` owns org.kde.StatusNotifierWatcher on the session bus named by
DBUS_SESSION_BUS_ADDRESS and writes every RegisterStatusNotifierItem it gets as
one JSON line ({"sender", "service"}) to a record file. It is its own host, as
a panel's tray is; with --no-host it is a watcher alone until a host registers
with it (RegisterStatusNotifierHost, `register_host` below). The other commands
act on a registered item the way a tray host would:

    tray_host.py serve RECORD_FILE [--no-host]
    tray_host.py layout SERVICE [SENDER]       # prints the menu entries as JSON
    tray_host.py activate SERVICE [SENDER]     # a left click on the icon
    tray_host.py click SERVICE LABEL [SENDER]  # the menu entry with that label chosen

From Python, `TrayHost` runs `serve` as a child process and the functions below
(`activate`, `right_click`, `middle_click`, `menu_entries`, `click_entry`,
`item_property`) call the item directly; `register_host` registers a host with
the watcher; `MenuSignals` hears what its menu says when it changes.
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

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
CALL_TIMEOUT_MS = 5000

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


# --- the host --------------------------------------------------------------------------

def serve(record_file: str, with_host: bool = True) -> None:
    """Owns the watcher name and records registrations until SIGTERM or SIGINT."""
    address = os.environ["DBUS_SESSION_BUS_ADDRESS"]
    connection = _connect(address)
    record = open(record_file, "a", buffering=1, encoding="utf-8")
    items: list[str] = []
    hosts: list[str] = ["itself"] if with_host else []
    interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]

    def on_call(connection, sender, path, interface_name, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            record.write(json.dumps({"sender": sender, "service": service}) + "\n")
            items.append(service if not service.startswith("/") else sender + service)
            connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (service,)))
        elif method == "RegisterStatusNotifierHost":
            hosts.append(parameters.unpack()[0])
            connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierHostRegistered", None)
        invocation.return_value(None)

    def on_property(connection, sender, path, interface_name, name):
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", bool(hosts)),
            "ProtocolVersion": GLib.Variant("i", 0),
        }.get(name)

    connection.register_object(WATCHER_PATH, interface, on_call, on_property, None)
    reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "RequestName", GLib.Variant("(su)", (WATCHER_NAME, 4)),
                                 GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
    if reply.unpack()[0] != 1:
        sys.exit(f"{WATCHER_NAME} is already owned on this bus")
    record.write(json.dumps({"ready": True}) + "\n")

    loop = GLib.MainLoop()
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    loop.run()


class TrayHost:
    """The `serve` command as a child process, with its record read back."""

    def __init__(self, env: dict, record_file: Path, with_host: bool = True):
        self.env = env
        self.record_file = Path(record_file)
        self.with_host = with_host
        self.process: subprocess.Popen | None = None

    def start(self, timeout: float = 10.0) -> "TrayHost":
        self.record_file.write_text("")
        command = ["/usr/bin/python3", __file__, "serve", str(self.record_file)]
        self.process = subprocess.Popen(command + ([] if self.with_host else ["--no-host"]),
                                        env=self.env, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while not any(line.get("ready") for line in self._lines()):
            if self.process.poll() is not None:
                raise RuntimeError(f"the tray host ended early ({self.process.returncode})")
            if time.monotonic() > deadline:
                raise TimeoutError("the tray host did not take the watcher name")
            time.sleep(0.05)
        return self

    def stop(self) -> None:
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def registrations(self) -> list[dict]:
        """Every registration since start(), oldest first: {"sender", "service"}."""
        return [line for line in self._lines() if "service" in line]

    def _lines(self) -> list[dict]:
        text = self.record_file.read_text(encoding="utf-8") if self.record_file.exists() else ""
        return [json.loads(line) for line in text.splitlines() if line.endswith("}")]

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


# --- acting on an item -----------------------------------------------------------------

def _connect(address: str) -> Gio.DBusConnection:
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def _item_address(service: str, sender: str | None) -> tuple[str, str]:
    """Where the item lives: a registered object path means "at the sender"."""
    if service.startswith("/"):
        if not sender:
            raise ValueError("an item registered by object path needs its sender")
        return sender, service
    return service, ITEM_PATH


def _call(env: dict, destination: str, path: str, interface: str, method: str, parameters=None):
    connection = _connect(env["DBUS_SESSION_BUS_ADDRESS"])
    try:
        reply = connection.call_sync(destination, path, interface, method, parameters, None,
                                     Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        return reply.unpack() if reply is not None else None
    finally:
        connection.close_sync(None)


def name_owner(env: dict, name: str) -> str:
    """The unique name that owns `name` on the bus."""
    return _call(env, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                 GLib.Variant("(s)", (name,)))[0]


def item_property(env: dict, service: str, name: str, sender: str | None = None):
    destination, path = _item_address(service, sender)
    return _call(env, destination, path, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", (ITEM_INTERFACE, name)))[0]


def activate(env: dict, service: str, sender: str | None = None, x: int = 0, y: int = 0) -> None:
    """A left click on the icon, as a host reports it."""
    destination, path = _item_address(service, sender)
    _call(env, destination, path, ITEM_INTERFACE, "Activate", GLib.Variant("(ii)", (x, y)))


def right_click(env: dict, service: str, sender: str | None = None, x: int = 0, y: int = 0) -> None:
    """What a host tells the item besides drawing the menu itself."""
    destination, path = _item_address(service, sender)
    _call(env, destination, path, ITEM_INTERFACE, "ContextMenu", GLib.Variant("(ii)", (x, y)))


def middle_click(env: dict, service: str, sender: str | None = None, x: int = 0, y: int = 0) -> None:
    destination, path = _item_address(service, sender)
    _call(env, destination, path, ITEM_INTERFACE, "SecondaryActivate", GLib.Variant("(ii)", (x, y)))


def menu_entries(env: dict, service: str, sender: str | None = None) -> list[dict]:
    """The top level of the item's menu: [{"id", "label", "enabled", "type", "children"}]."""
    destination, _ = _item_address(service, sender)
    menu_path = item_property(env, service, "Menu", sender)
    _, (_, _, children) = _call(env, destination, menu_path, MENU_INTERFACE, "GetLayout",
                                GLib.Variant("(iias)", (0, -1, [])))
    return [{
        "id": child_id,
        "label": properties.get("label", ""),
        "enabled": properties.get("enabled", True),
        "visible": properties.get("visible", True),
        "type": properties.get("type", "standard"),
        "children": len(grandchildren),
    } for child_id, properties, grandchildren in children]


def register_host(env: dict, service: str) -> None:
    """A host (a panel's tray) starting beside the watcher, as it tells the watcher."""
    _call(env, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierHost", GLib.Variant("(s)", (service,)))


def click_entry(env: dict, service: str, label: str, sender: str | None = None) -> None:
    """Chooses the menu entry labelled `label`, as a host does when it is clicked."""
    destination, _ = _item_address(service, sender)
    menu_path = item_property(env, service, "Menu", sender)
    matches = [entry["id"] for entry in menu_entries(env, service, sender) if entry["label"] == label]
    if len(matches) != 1:
        raise LookupError(f"{len(matches)} menu entries labelled {label!r}")
    _call(env, destination, menu_path, MENU_INTERFACE, "Event",
          GLib.Variant("(isvu)", (matches[0], "clicked", GLib.Variant("i", 0), int(time.time()) & 0xFFFFFFFF)))


class MenuSignals:
    """The signals the item's menu sends on the bus, as a host subscribed to them hears them:
    [(member, parameters)], oldest first. Read in this process, whose default main context is
    run only while they are read."""

    def __init__(self, env: dict, service: str, sender: str | None = None):
        self.connection = _connect(env["DBUS_SESSION_BUS_ADDRESS"])
        owner = sender or name_owner(env, service)
        self.received: list[tuple[str, object]] = []
        self.subscription = self.connection.signal_subscribe(
            owner, MENU_INTERFACE, None, None, None, Gio.DBusSignalFlags.NONE, self._on_signal)
        # A round trip after the subscription: the bus has the match rule before anything else.
        self.connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetId", None, None, Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)

    def _on_signal(self, connection, sender, path, interface, member, parameters):
        self.received.append((member, parameters.unpack()))

    def seen(self) -> list[tuple[str, object]]:
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return list(self.received)

    def labels_updated(self) -> list[tuple[int, str]]:
        """(entry id, new label) of each ItemsPropertiesUpdated that set a label."""
        return [(entry_id, properties["label"])
                for member, (updated, _removed) in ((m, p) for m, p in self.seen() if m == "ItemsPropertiesUpdated")
                for entry_id, properties in updated if "label" in properties]

    def close(self) -> None:
        self.connection.signal_unsubscribe(self.subscription)
        self.connection.close_sync(None)


def main(argv: list[str]) -> int:
    env = dict(os.environ)
    if len(argv) >= 3 and argv[1] == "serve":
        serve(argv[2], with_host="--no-host" not in argv[3:])
    elif len(argv) >= 3 and argv[1] == "layout":
        print(json.dumps(menu_entries(env, argv[2], *argv[3:4]), ensure_ascii=False, indent=2))
    elif len(argv) >= 3 and argv[1] == "activate":
        activate(env, argv[2], *argv[3:4])
    elif len(argv) >= 4 and argv[1] == "click":
        click_entry(env, argv[2], argv[3], *argv[4:5])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
