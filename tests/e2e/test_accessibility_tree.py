"""The control window as a screen reader meets it in the real program: the accessibility tree on
the desktop's accessibility bus gives each control a role, a name and its state, and the state
follows what the control shows."""

import pytest

from harness import Desktop, wait_until

DEFAULT_FIRST = "Je suis en excellente santé"
DEFAULT_SIXTH = "Je mérite ce qu'il y a de meilleur"


@pytest.fixture(scope="module")
def desktop():
    with Desktop(accessibility=True) as running:
        yield running


def nodes(desktop, role=None, name=None):
    """The nodes of the control window's tree with that role and name, as (role, name, states)."""
    return [(r, n, set(states)) for _, r, n, states in desktop.accessibility_tree()
            if (role is None or r == role) and (name is None or n == name)]


def one_node(desktop, role, name, what, condition=lambda states: True):
    """Waits until exactly one node of that role and name is offered and its states pass `condition`."""
    def found():
        matching = nodes(desktop, role, name)
        return matching[0][2] if len(matching) == 1 and condition(matching[0][2]) else None
    try:
        return wait_until(found, 15, interval=0.2, what=what)
    except TimeoutError:
        offered = [(r, n) for r, n, _ in nodes(desktop) if n]
        raise AssertionError(f"{what}: no single {role!r} named {name!r}; named nodes offered: {offered}") from None


def test_the_power_switch_is_a_named_toggle_whose_state_follows_it(desktop, driven):
    states = one_node(desktop, "toggle button", "Activer les messages", "the power switch")
    assert {"checkable", "focusable"} <= states and "checked" not in states
    driven.in_page("main", "document.getElementById('power').click()")
    one_node(desktop, "toggle button", "Activer les messages", "the power switch on",
             lambda states: "checked" in states)
    driven.in_page("main", "document.getElementById('power').click()")
    one_node(desktop, "toggle button", "Activer les messages", "the power switch off again",
             lambda states: "checked" not in states)


def test_an_item_is_a_toggle_named_by_its_text_and_its_buttons_say_what_they_do(desktop, driven):
    active = one_node(desktop, "toggle button", DEFAULT_FIRST, "the first item")
    assert {"checkable", "checked", "focusable"} <= active
    inactive = one_node(desktop, "toggle button", DEFAULT_SIXTH, "the sixth item")
    assert "checked" not in inactive
    driven.in_page("main", "document.querySelectorAll('#msg-list .msg-text')[5].click()")
    one_node(desktop, "toggle button", DEFAULT_SIXTH, "the sixth item switched on", lambda states: "checked" in states)
    driven.in_page("main", "document.querySelectorAll('#msg-list .msg-text')[5].click()")

    assert len(nodes(desktop, "push button", "Modifier")) == 7
    driven.in_page("main", "document.querySelectorAll('#msg-list .act.edit')[0].click()")
    one_node(desktop, "push button", "Confirmer", "the edit button while it confirms")
    driven.in_page("main", "document.querySelectorAll('#msg-list .act.edit')[0].click()")
    wait_until(lambda: not nodes(desktop, "push button", "Confirmer"), 15, interval=0.2, what="the edit to end")


def test_the_delete_question_is_a_modal_dialog_named_by_its_question(desktop, driven):
    driven.in_page("main", "document.querySelectorAll('#msg-list .act.del')[2].click()")
    try:
        states = one_node(desktop, "dialog", "Supprimer\u00a0?", "the delete dialog")
        assert "modal" in states, states
        cancel = one_node(desktop, "push button", "Annuler", "« Annuler » focused",
                          lambda states: "focused" in states)
        assert "focusable" in cancel
        one_node(desktop, "push button", "Supprimer", "the dialog's « Supprimer »",
                 lambda states: "showing" in states and "focused" not in states)
    finally:
        driven.in_page("main", "document.getElementById('confirm-cancel').click()")
    wait_until(lambda: not nodes(desktop, "dialog"), 15, interval=0.2, what="the dialog to go")


# (role, name, a state it must have, or None)
SETTINGS = [
    ("entry", "Intervalle minimal, en secondes", None),
    ("entry", "Intervalle maximal, en secondes", None),
    ("entry", "Durée d'affichage, en millisecondes", None),
    ("entry", "Taille du texte, en pixels", None),
    ("push button", "Couleur du texte", None),
    ("push button", "Contour", None),
    ("check box", "En haut à gauche", "checked"),
    ("check box", "En haut au centre", None),
    ("check box", "En bas à droite", "checked"),
    ("toggle button", "Mode test", None),
]


def test_every_setting_is_named(desktop, driven):
    driven.in_page("main", "document.getElementById('to-settings').click()")
    try:
        for role, name, state in SETTINGS:
            states = one_node(desktop, role, name, f"the setting {name!r}")
            if state:
                assert state in states, (name, states)
    finally:
        driven.in_page("main", "document.getElementById('to-messages').click()")
