"""The kept list in the real program: a list an earlier version kept in the web storage is taken
over whole at the first start, and nothing of it is lost; a damaged kept file shows what can be
read, the rest is put aside beside it, and each change kept is there at the next start."""

import json

import pytest

from harness import Desktop, wait_until
from kept_files import data_folder, forget_kept, kept_entries, keep_list
from shown_list import ALL_ITEMS

DEFAULTS = ["Je suis en excellente santé", "Je rééquilibre mon énergie intérieure",
            "Je clarifie ma mission de vie", "Chaque jour, je vais de mieux en mieux",
            "Les pensées positives prennent la première place", "Je mérite ce qu'il y a de meilleur",
            "Mon corps se régénère à chaque instant"]
DEFAULT_PAIRS = [[text, index < 5] for index, text in enumerate(DEFAULTS)]
EARLIER_KEY = "velumetra.messages.v1"

NOTE = "return document.getElementById('list-note').textContent"


def wait_list(driven, count=None):
    def drawn():
        try:
            items = driven.in_page("main", ALL_ITEMS, True)
        except RuntimeError:  # the page is between documents
            return None
        return items if items and (count is None or len(items) == count) else None
    return wait_until(drawn, 120, interval=0.2, what="the message list")


def pairs(items):
    return [[text, active] for _, text, active in items]


@pytest.fixture
def fresh():
    with Desktop() as desktop:
        yield desktop


# An earlier version's list at the size of the web storage it was kept in: five hundred long
# accented texts, close to the 5 MB the engine allowed, with ids of both kinds it made.
EARLIER_LIST = """
const entries = [];
for (let i = 0; i < 500; i += 1) {
  const head = `Affirmation ${i} : `;
  const id = i % 2 === 0 ? crypto.randomUUID() : String(Math.random()).slice(2);
  entries.push({ id, text: head + 'Je m\\u2019épanouis, élan après élan. '.repeat(150).slice(0, 4500), active: i % 3 !== 0 });
}
const text = JSON.stringify(entries);
localStorage.setItem(arguments[0], text);
return text;
"""


def test_an_earlier_versions_list_is_taken_over_whole_at_the_first_start(fresh):
    # An earlier version ran here: its list is in the web storage, and nothing is kept in files.
    with fresh.driven_app() as driven:
        wait_list(driven)
        stored = driven.in_page("main", EARLIER_LIST, EARLIER_KEY)
    forget_kept(fresh)
    earlier = [[entry["id"], entry["text"], entry["active"]] for entry in json.loads(stored)]
    assert len(stored) > 2_000_000

    with fresh.driven_app() as driven:
        assert wait_list(driven, len(earlier)) == earlier, "shown as the earlier version kept it, ids and all"
        wait_until(lambda: kept_entries(fresh) == earlier, 20, what="the list kept in the program's files")
        assert driven.in_page("main", "return localStorage.getItem(arguments[0])", EARLIER_KEY) == stored, \
            "the web storage is left as it was"
        # A change after the hand-over finds its entry.
        driven.in_page("main", "document.querySelector('#msg-list li.msg').click()")
        earlier[0][2] = not earlier[0][2]
        wait_until(lambda: kept_entries(fresh) == earlier, 10, what="the change kept")

    with fresh.driven_app() as driven:
        assert wait_list(driven, len(earlier)) == earlier, "the next start reads the kept list, not the web storage"


# (what, the list file, the journal after its header line, the list shown, the files then there)
LIST = '{"format":1,"generation":3,"entries":[["a","Premier",true],["b","Deuxième",false]]}'
DAMAGED = [
    ("entries of the wrong form",
     '{"format":1,"generation":3,"entries":[["a","Premier",true],["b",2,true],["c","Gardé","oui"],["d","Dernier",false]]}',
     [], [["Premier", True], ["Dernier", False]], {"messages.unreadable.json"}),
    ("a journal line that is no change",
     LIST, ['{"switch":"b","active":true}', "pas du JSON", '{"edit":"a","text":"Premier, réécrit"}'],
     [["Premier, réécrit", True], ["Deuxième", True]], {"messages.unreadable.journal"}),
    ("a list file that is not JSON",
     '{"format":1,"generation":3,"entries":[["a","Coup', ['{"remove":"a"}'],
     DEFAULT_PAIRS, {"messages.unreadable.json", "messages.unreadable.journal"}),
]


@pytest.mark.parametrize("what, list_text, journal, expected, aside", DAMAGED, ids=[case[0] for case in DAMAGED])
def test_a_damaged_kept_list_shows_what_can_be_read_and_puts_the_rest_aside(fresh, what, list_text, journal,
                                                                           expected, aside):
    folder = data_folder(fresh)
    folder.mkdir(parents=True)
    (folder / "messages.json").write_text(list_text, encoding="utf-8")
    (folder / "messages.journal").write_text("\n".join(['{"format":1,"generation":3}', *journal, ""]),
                                             encoding="utf-8")
    with fresh.driven_app() as driven:
        items = wait_list(driven, len(expected))
        assert pairs(items) == expected
        assert len({item_id for item_id, _, _ in items}) == len(items), "ids are unique"
        wait_until(lambda: driven.in_page("main", NOTE), 10, what="the note about what was put aside")
        names = {path.name for path in folder.iterdir()}
        assert aside <= names, names
        if "messages.unreadable.json" in aside:
            assert (folder / "messages.unreadable.json").read_text(encoding="utf-8") == list_text
        wait_until(lambda: kept_entries(fresh) is not None and pairs(kept_entries(fresh)) == expected, 10,
                   what="the list shown, kept")

        # One change: the first item is switched.
        driven.in_page("main", "document.querySelector('#msg-list li.msg').click()")
        changed = [[text, not active if index == 0 else active] for index, (text, active) in enumerate(expected)]
        wait_until(lambda: pairs(kept_entries(fresh)) == changed, 10, what="the change kept")

    with fresh.driven_app() as driven:
        assert pairs(wait_list(driven, len(changed))) == changed
        assert driven.in_page("main", NOTE) == "", "nothing more was put aside"


def test_a_list_kept_while_the_program_runs_is_read_when_the_page_loads_again(fresh):
    with fresh.driven_app() as driven:
        wait_list(driven, len(DEFAULTS))
        keep_list(fresh, [["x", "Posé à côté", True]])
        driven.in_page("main", "document.getElementById('msg-list').replaceChildren(); location.reload()")
        assert pairs(wait_list(driven, 1)) == [["Posé à côté", True]]
