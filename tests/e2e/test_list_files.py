"""« Importer… » and « Exporter… » in the real program, on a French desktop: the desktop's own
file dialog (GTK's file chooser, there being no portal on this display) is answered with the
keyboard as a user would, and the file on disk is what was written or read."""

import pytest

from file_dialog import answer_dialog
from harness import wait_until

NBSP = "\u00a0"
DEFAULT_TEXTS = [
    "Je suis en excellente santé",
    "Je rééquilibre mon énergie intérieure",
    "Je clarifie ma mission de vie",
    "Chaque jour, je vais de mieux en mieux",
    "Les pensées positives prennent la première place",
    "Je mérite ce qu'il y a de meilleur",
    "Mon corps se régénère à chaque instant",
]
FRENCH = {"LANG": "fr_FR.UTF-8", "LC_ALL": "fr_FR.UTF-8", "LANGUAGE": "fr"}
ITEMS = """
return [...document.querySelectorAll('#msg-list li.msg')].map(
  (item) => [item.querySelector('.msg-text').textContent, item.classList.contains('active')]);
"""
STORED_TEXTS = "return JSON.parse(localStorage.getItem('velumetra.messages.v1') || 'null')?.map((e) => e.text)"
STATUS = "return document.getElementById('transfer-status').textContent"


DRIVEN_ENV = FRENCH


def click(driven, button):
    driven.in_page("main", "document.getElementById(arguments[0]).click()", button)


def test_the_list_exported_through_the_dialog_reads_back_as_the_same_texts(desktop, driven):
    exported = desktop.root / "exported.txt"
    click(driven, "export-list")
    answer_dialog(desktop, "Exporter les messages", exported, saving=True)
    wait_until(lambda: driven.in_page("main", STATUS) == "7 messages exportés.", 15, what="the export report")
    assert exported.read_bytes() == ("\n".join(DEFAULT_TEXTS) + "\n").encode()

    # Read back, every line is a text already in the list.
    click(driven, "import-list")
    answer_dialog(desktop, "Importer des messages", exported)
    wait_until(lambda: driven.in_page("main", STATUS) == f"Import{NBSP}: 0 message ajouté, 7 doublons ignorés.",
               15, what="the import report")
    assert driven.in_page("main", ITEMS) == [[text, index < 5] for index, text in enumerate(DEFAULT_TEXTS)]


def test_an_imported_file_adds_its_new_lines_at_the_end_as_active_messages(desktop, driven):
    more = desktop.root / "more.txt"
    # Written elsewhere: a byte-order mark, Windows line ends, a blank line, a repeat.
    more.write_bytes("\ufeffJe rayonne\r\n\r\n  Je respire  \r\nJe suis en excellente santé\r\nJe rayonne\r\n"
                     .encode())
    click(driven, "import-list")
    answer_dialog(desktop, "Importer des messages", more)
    wait_until(lambda: driven.in_page("main", STATUS) == f"Import{NBSP}: 2 messages ajoutés, 2 doublons ignorés.",
               15, what="the import report")
    expected = [[text, index < 5] for index, text in enumerate(DEFAULT_TEXTS)] + [["Je rayonne", True],
                                                                                  ["Je respire", True]]
    assert driven.in_page("main", ITEMS) == expected
    assert driven.in_page("main", STORED_TEXTS) == [text for text, _ in expected]


def test_a_file_in_another_encoding_is_refused_and_changes_nothing(desktop, driven):
    latin1 = desktop.root / "latin1.txt"
    latin1.write_bytes("Je suis très calme\n".encode("latin-1"))
    before = driven.in_page("main", ITEMS)
    click(driven, "import-list")
    answer_dialog(desktop, "Importer des messages", latin1)
    wait_until(lambda: driven.in_page("main", STATUS).startswith("Fichier refusé"), 15, what="the refusal")
    assert driven.in_page("main", STATUS) == (
        f"Fichier refusé{NBSP}: ce texte n'est pas encodé en UTF-8. La liste n'a pas changé.")
    assert driven.in_page("main", ITEMS) == before


def test_escape_in_either_dialog_changes_nothing(desktop, driven):
    before = (driven.in_page("main", ITEMS), driven.in_page("main", STORED_TEXTS), driven.in_page("main", STATUS))
    files_before = sorted(path.name for path in desktop.root.rglob("*.txt"))
    for button, title in (("import-list", "Importer des messages"), ("export-list", "Exporter les messages")):
        click(driven, button)
        answer_dialog(desktop, title)
    # The page has had the answers: a click now opens a dialog again.
    click(driven, "import-list")
    answer_dialog(desktop, "Importer des messages")
    after = (driven.in_page("main", ITEMS), driven.in_page("main", STORED_TEXTS), driven.in_page("main", STATUS))
    assert after == before
    assert sorted(path.name for path in desktop.root.rglob("*.txt")) == files_before
