"""A plain GTK window that writes each button press, key press and change of keyboard focus it
gets as a JSON line on standard output, for tests to tell where clicks and keys went. Its backend
is whatever GDK_BACKEND says (a native Wayland window with "wayland", an X11 one with "x11").

    click_logger.py TITLE WIDTH HEIGHT [--maximised] [--above]

It writes {"ready": true} once it is mapped."""

import json
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def say(record):
    print(json.dumps(record), flush=True)


def main():
    title, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    window = Gtk.Window(title=title)
    window.set_default_size(width, height)
    if "--maximised" in sys.argv[4:]:
        window.maximize()
    if "--above" in sys.argv[4:]:
        window.set_keep_above(True)
    window.connect("button-press-event",
                   lambda _, event: say({"press": event.button, "x": event.x_root, "y": event.y_root}) or False)
    window.connect("key-press-event", lambda _, event: say({"key": event.string}) or False)
    window.connect("focus-in-event", lambda *_: say({"focus": True}) or False)
    window.connect("focus-out-event", lambda *_: say({"focus": False}) or False)
    window.connect("map-event", lambda *_: say({"ready": True}) or False)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
