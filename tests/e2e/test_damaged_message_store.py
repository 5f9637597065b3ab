"""A damaged stored list in the real program: every readable entry is kept, and
the stored text is copied aside before the first change replaces it."""

import json

import pytest

from harness import wait_until

KEY = "velumetra.messages.v1"
BACKUP = "velumetra.messages.v1.unreadable"
DEFAULTS = ["Je suis en excellente santé", "Je rééquilibre mon énergie intérieure",
            "Je clarifie ma mission de vie", "Chaque jour, je vais de mieux en mieux",
            "Les pensées positives prennent la première place", "Je mérite ce qu'il y a de meilleur",
            "Mon corps se régénère à chaque instant"]

ITEMS = """
return [...document.querySelectorAll('#msg-list li.msg')].map((item) =>
  [item.querySelector('.msg-text').textContent, item.classList.contains('active'), item.dataset.id]);
"""

# (what, stored text, [text, active] of the list it should give)
DAMAGED = [
    ("a flag that is not a boolean",
     '[{"id":"a","text":"Premier","active":true},{"id":"b","text":"Deuxième","active":"oui"}]',
     [["Premier", True], ["Deuxième", False]]),
    ("an entry with a text but no id, one with no text",
     '[{"text":"Sans identifiant","active":true},{"id":"c","active":true},{"id":"d","text":"Gardé","active":false}]',
     [["Sans identifiant", True], ["Gardé", False]]),
    ("two entries sharing an id",
     '[{"id":"x","text":"Un","active":true},{"id":"x","text":"Deux","active":true}]',
     [["Un", True], ["Deux", True]]),
    ("a member the list does not know",
     '[{"id":"a","text":"Avec note","active":true,"note":"écrite à la main"}]',
     [["Avec note", True]]),
    ("text that is not JSON (cut short)",
     '[{"id":"a","text":"Coupé","active":true},{"id":"b","te',
     [[text, index < 5] for index, text in enumerate(DEFAULTS)]),
    ("an object instead of a list",
     '{"id":"a","text":"Seul","active":true}',
     [[text, index < 5] for index, text in enumerate(DEFAULTS)]),
]


def wait_list(driven):
    def drawn():
        try:
            return driven.in_page("main", ITEMS)
        except RuntimeError:  # the page is between documents
            return None
    return wait_until(drawn, 20, what="the message list")


def storage(driven):
    return driven.in_page("main", "return [localStorage.getItem(arguments[0]), localStorage.getItem(arguments[1])]",
                          KEY, BACKUP)


def reload_control_page(driven):
    driven.in_page("main", "document.getElementById('msg-list').replaceChildren(); location.reload()")
    return wait_list(driven)


@pytest.mark.parametrize("what, stored, expected", DAMAGED, ids=[case[0] for case in DAMAGED])
def test_a_damaged_store_keeps_what_can_be_read_and_a_copy_of_the_rest(desktop, what, stored, expected):
    with desktop.driven_app() as driven:
        wait_list(driven)
        driven.in_page("main", "localStorage.clear(); localStorage.setItem(arguments[0], arguments[1])", KEY, stored)
        items = reload_control_page(driven)
        assert [[text, active] for text, active, _ in items] == expected
        assert len({item_id for _, _, item_id in items}) == len(items), "ids are unique"
        assert storage(driven) == [stored, None], "loading writes nothing"

        # One change: the first item is switched.
        driven.in_page("main", "document.querySelector('#msg-list li.msg').click()")
        changed = [[text, not active if index == 0 else active] for index, (text, active) in enumerate(expected)]
        wait_until(lambda: storage(driven)[0] != stored, 5, what="the first save")

    with desktop.driven_app() as driven:
        items = wait_list(driven)
        assert [[text, active] for text, active, _ in items] == changed
        saved, backup = storage(driven)
        assert [[entry["text"], entry["active"]] for entry in json.loads(saved)] == changed
        assert backup == stored, "the original text is kept beside the list"


def test_a_second_damaged_store_does_not_replace_the_first_copy(desktop):
    first, second = '[{"id":"a","text":"Un","active":1}]', '[{"id":"b","text":"Deux","active":2}]'
    with desktop.driven_app() as driven:
        wait_list(driven)
        driven.in_page("main", "localStorage.clear()")
        for stored in (first, second):
            driven.in_page("main", "localStorage.setItem(arguments[0], arguments[1])", KEY, stored)
            reload_control_page(driven)
            driven.in_page("main", "document.querySelector('#msg-list li.msg').click()")
            wait_until(lambda: storage(driven)[0] != stored, 5, what="the save")
        kept = driven.in_page("main", "return [localStorage.getItem(arguments[0]), localStorage.getItem(arguments[0] + '.2')]",
                              BACKUP)
    assert kept == [first, second]
