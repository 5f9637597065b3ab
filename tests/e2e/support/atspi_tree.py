"""Prints, as JSON, the accessibility tree that the program with the given application name offers
on the desktop's accessibility bus: one entry per node, [depth, role, name, states].
Run with the desktop's environment (its display and session bus)."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth, out):
    try:
        entry = [depth, node.get_role_name(), node.get_name(),
                 sorted(state.value_nick for state in node.get_state_set().get_states())]
    except gi.repository.GLib.Error:
        return  # a node that went away while being read
    out.append(entry)
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            walk(child, depth + 1, out)


def main(application):
    desktop = Atspi.get_desktop(0)
    out = []
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is not None and app.get_name() == application:
            walk(app, 0, out)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
