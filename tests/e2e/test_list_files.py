"""« Importer… » and « Exporter… » in the real program, on a French desktop: the desktop's own
file dialog (GTK's file chooser, there being no portal on this display) is answered with the
keyboard as a user would, and the file on disk is what was written or read."""

import pytest

from file_dialog import answer_dialog, click
from harness import wait_until
from kept_files import kept_texts
from shown_list import ALL_ITEMS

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
STATUS = "return document.getElementById('transfer-status').textContent"


DRIVEN_ENV = FRENCH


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
    assert driven.in_page("main", ALL_ITEMS) == [[text, index < 5] for index, text in enumerate(DEFAULT_TEXTS)]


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
    assert driven.in_page("main", ALL_ITEMS) == expected
    assert kept_texts(desktop) == expected


# Files as other programs save them: [what, bytes, the lines that become messages, the report].
ENCODED = [
    ("UTF-16 with its mark, as Windows saves « Unicode »",
     "\ufeffJe rayonne en UTF-16\r\nJ'avance, léger 😊\r\n".encode("utf-16-le"),
     ["Je rayonne en UTF-16", "J'avance, léger 😊"], f"Import{NBSP}: 2 messages ajoutés, 0 doublon ignoré."),
    ("UTF-16 big-endian with its mark", "\ufeffÉcrit à l'envers\n".encode("utf-16-be"),
     ["Écrit à l'envers"], f"Import{NBSP}: 1 message ajouté, 0 doublon ignoré."),
    ("lines of invisible characters only, and blank lines at the end",
     "\u200b\n\u2060\u200b\n\ufeff\n\n\n".encode(),
     [], f"Ce fichier ne contient aucun message{NBSP}: la liste n'a pas changé."),
]


@pytest.mark.parametrize("what, content, added, report", ENCODED, ids=[case[0] for case in ENCODED])
def test_a_file_in_any_marked_encoding_adds_what_shows(desktop, driven, what, content, added, report):
    path = desktop.root / "encoded.txt"
    path.write_bytes(content)
    before = driven.in_page("main", ALL_ITEMS)
    # An earlier test's report may read the same: this one must be new.
    driven.in_page("main", "document.getElementById('transfer-status').textContent = ''")
    click(driven, "import-list")
    answer_dialog(desktop, "Importer des messages", path)
    wait_until(lambda: driven.in_page("main", STATUS) == report, 15, what=f"the report « {report} »")
    expected = before + [[text, True] for text in added]
    assert driven.in_page("main", ALL_ITEMS) == expected
    assert kept_texts(desktop) == expected


def test_a_file_in_another_encoding_is_refused_and_changes_nothing(desktop, driven):
    latin1 = desktop.root / "latin1.txt"
    latin1.write_bytes("Je suis très calme\n".encode("latin-1"))
    before = driven.in_page("main", ALL_ITEMS)
    click(driven, "import-list")
    answer_dialog(desktop, "Importer des messages", latin1)
    wait_until(lambda: driven.in_page("main", STATUS).startswith("Fichier refusé"), 15, what="the refusal")
    assert driven.in_page("main", STATUS) == (
        f"Fichier refusé{NBSP}: ce texte n'est pas encodé en UTF-8 (ni en UTF-16 marqué comme tel). "
        "La liste n'a pas changé.")
    assert driven.in_page("main", ALL_ITEMS) == before


def test_escape_in_either_dialog_changes_nothing(desktop, driven):
    before = (driven.in_page("main", ALL_ITEMS), kept_texts(desktop), driven.in_page("main", STATUS))
    files_before = sorted(path.name for path in desktop.root.rglob("*.txt"))
    for button, title in (("import-list", "Importer des messages"), ("export-list", "Exporter les messages")):
        click(driven, button)
        answer_dialog(desktop, title)
    # The page has had the answers: a click now opens a dialog again.
    click(driven, "import-list")
    answer_dialog(desktop, "Importer des messages")
    after = (driven.in_page("main", ALL_ITEMS), kept_texts(desktop), driven.in_page("main", STATUS))
    assert after == before
    assert sorted(path.name for path in desktop.root.rglob("*.txt")) == files_before
