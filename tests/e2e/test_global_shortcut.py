"""The desktop's global shortcut in the real program: where the desktop portal offers
org.freedesktop.portal.GlobalShortcuts, the program asks it for one « Basculer Velumetra »
shortcut, and each activation of it toggles the power switch as a click would. The portal is a
stand-in speaking the real interface on the desktop's private session bus; the other
end-to-end tests run with no portal at all."""

from __future__ import annotations

import sys
from pathlib import Path

import pytest

from harness import wait_until

sys.path.insert(0, str(Path(__file__).parent / "support"))
from desktop_services import StandIn  # noqa: E402

POWER = "return document.getElementById('power').getAttribute('aria-checked')"


def power(driven) -> str:
    return driven.in_page("main", POWER)


def wait_power(driven, on: bool, what: str):
    wait_until(lambda: power(driven) == ("true" if on else "false"), 15, what=what)


@pytest.fixture
def portal(desktop, driven):
    """The portal, started after the program as a desktop's may be: the program asks it then."""
    with StandIn("shortcuts-portal", desktop.env["DBUS_SESSION_BUS_ADDRESS"],
                 desktop.root / "portal.jsonl") as running:
        wait_until(lambda: running.calls("BindShortcuts"), 20, what="the shortcut asked for")
        yield running
    # Each test leaves the switch as it found it.
    if power(driven) == "true":
        driven.in_page("main", "document.getElementById('power').click()")


def test_the_program_asks_for_one_shortcut_in_a_session_of_its_own(portal):
    (create,) = portal.calls("CreateSession")
    (bind,) = portal.calls("BindShortcuts")
    (options,) = create["arguments"]
    assert set(options) == {"handle_token", "session_handle_token"}
    session, shortcuts, parent_window, bind_options = bind["arguments"]
    assert session.startswith("/org/freedesktop/portal/desktop/session/")
    assert session.endswith("/" + options["session_handle_token"])
    assert shortcuts == [["toggle", {"description": "Basculer Velumetra"}]]
    assert parent_window == ""
    assert set(bind_options) == {"handle_token"} and bind_options["handle_token"] != options["handle_token"]
    assert bind["sender"] == create["sender"]
    assert {"get": "version"} in portal.lines()


def test_each_activation_toggles_the_power_switch(driven, portal):
    assert power(driven) == "false"
    portal.send("activate")
    wait_power(driven, True, "the switch on after the first activation")
    # Another shortcut's activation, or one of another session, changes nothing: the next one of
    # ours, handled after it, must find the switch where the first left it.
    portal.send("activate something-else")
    portal.send("activate")
    wait_power(driven, False, "the switch off after the second activation of ours")
    portal.send("activate toggle /org/freedesktop/portal/desktop/session/someone/else")
    portal.send("activate")
    wait_power(driven, True, "the switch on after the third activation of ours")


def test_a_portal_that_starts_again_is_asked_again(desktop, driven, portal):
    first_sender = portal.calls("CreateSession")[0]["sender"]
    portal.stop()
    portal.start()
    wait_until(lambda: portal.calls("BindShortcuts"), 20, what="the shortcut asked for again")
    assert portal.calls("CreateSession")[0]["sender"] == first_sender, "the same program asks"
    portal.send("activate")
    wait_power(driven, True, "the switch on through the new session")
