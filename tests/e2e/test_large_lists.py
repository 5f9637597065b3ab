"""Large lists in the real program, on a French desktop: three imports of ten thousand French
lines are each kept, and the next start shows exactly the list shown before it; a list at its
limit exported and imported back whole, and one message more refused."""

import os

from file_dialog import answer_dialog, click
from harness import Desktop, wait_until
from kept_files import keep_list, kept_texts
from shown_list import ALL_ITEMS, list_size

NBSP = "\u00a0"
FRENCH = {"LANG": "fr_FR.UTF-8", "LC_ALL": "fr_FR.UTF-8", "LANGUAGE": "fr"}
LINES_PER_FILE = 10_000
# A program whose list holds fewer messages than the shipped one's (tests/CMakeLists.txt).
SMALL_LIST_BINARY = os.environ.get("VELUMETRA_SMALL_LIST_BINARY", "")
SMALL_LIST = int(os.environ.get("VELUMETRA_SMALL_LIST_MESSAGES", "3000"))
DEFAULTS = ["Je suis en excellente santé", "Je rééquilibre mon énergie intérieure",
            "Je clarifie ma mission de vie", "Chaque jour, je vais de mieux en mieux",
            "Les pensées positives prennent la première place", "Je mérite ce qu'il y a de meilleur",
            "Mon corps se régénère à chaque instant"]
COUNTERS = "return [document.getElementById('count-active').textContent, document.getElementById('count-total').textContent]"
STATUS = "return document.getElementById('transfer-status').textContent"


def french_lines(number):
    """Ten thousand distinct lines of about seventy characters, accents and typographic apostrophes
    among them, as a user's own file would hold."""
    return [f"{number}.{line:05d} — Je m’épanouis à mon rythme, élan après élan, sérénité gagnée."
            for line in range(LINES_PER_FILE)]


def test_three_imports_of_ten_thousand_lines_are_there_after_a_restart():
    with Desktop() as desktop:
        files = []
        for number in (1, 2, 3):
            path = desktop.root / f"affirmations-{number}.txt"
            path.write_text("\n".join(french_lines(number)) + "\n", encoding="utf-8")
            files.append(path)
        assert 60 <= len(french_lines(1)[0]) <= 80

        with desktop.driven_app(extra_env=FRENCH) as driven:
            wait_until(lambda: list_size(driven) == 7, 60, what="the default list")
            for path in files:
                driven.in_page("main", "document.getElementById('transfer-status').textContent = ''")
                click(driven, "import-list")
                answer_dialog(desktop, "Importer des messages", path)
                wait_until(lambda: driven.in_page("main", STATUS), 300, interval=0.5, what="the import report")
                assert driven.in_page("main", STATUS) == f"Import{NBSP}: 10\u202f000 messages ajoutés, 0 doublon ignoré."
            shown = driven.in_page("main", ALL_ITEMS)
            counters = driven.in_page("main", COUNTERS)
            assert len(shown) == 7 + 3 * LINES_PER_FILE
            assert shown[7:] == [[text, True] for path_number in (1, 2, 3) for text in french_lines(path_number)]
            assert kept_texts(desktop) == shown

        with desktop.driven_app(extra_env=FRENCH) as driven:
            wait_until(lambda: list_size(driven) == len(shown), 400, interval=1, what="the long list drawn again")
            assert driven.in_page("main", ALL_ITEMS) == shown
            assert driven.in_page("main", COUNTERS) == counters


def import_file(desktop, driven, path, timeout=300):
    driven.in_page("main", "document.getElementById('transfer-status').textContent = ''")
    click(driven, "import-list")
    answer_dialog(desktop, "Importer des messages", path)
    wait_until(lambda: driven.in_page("main", STATUS), timeout, interval=0.5, what="the import report")
    return driven.in_page("main", STATUS)


def test_a_list_at_its_limit_exports_and_imports_back_whole_and_takes_nothing_more(tmp_path):
    """On a program built with a list of 3,000 messages at most: every part of the road is the
    shipped one (the limit the service tells, the page's model, the file read as far as a full
    list reaches), and a full list is drawn in seconds. The shipped limits' files are read back
    whole in the unit tests."""
    texts = DEFAULTS + [f"{line:05d} · Je grandis chaque jour, calme et confiant, à ma façon."
                        for line in range(SMALL_LIST - 7)]
    limit = f"{SMALL_LIST:,}".replace(",", "\u202f")
    with Desktop() as desktop:
        keep_list(desktop, [[f"id-{at}", text, at % 2 == 0] for at, text in enumerate(texts)])
        # Outside the desktop's folder, which goes with it: the next desktop reads it.
        exported = tmp_path / "liste complète.txt"
        with desktop.driven_app(extra_env=FRENCH, binary=SMALL_LIST_BINARY) as driven:
            wait_until(lambda: list_size(driven) == SMALL_LIST, 120, interval=0.5, what="the full list drawn")
            assert driven.in_page("main", "return document.getElementById('list-note').textContent") == (
                f"La liste est pleine{NBSP}: {limit} messages ou 16{NBSP}Mio de texte au plus.")
            click(driven, "export-list")
            answer_dialog(desktop, "Exporter les messages", exported, saving=True)
            wait_until(lambda: driven.in_page("main", STATUS) == f"{limit} messages exportés.", 60,
                       what="the export report")
        assert exported.read_text(encoding="utf-8") == "\n".join(texts) + "\n"

    # Read back by a first start: the seven default texts are already there, the rest comes in.
    with Desktop() as desktop, desktop.driven_app(extra_env=FRENCH, binary=SMALL_LIST_BINARY) as driven:
        wait_until(lambda: list_size(driven) == 7, 60, what="the default list")
        added = f"{SMALL_LIST - 7:,}".replace(",", "\u202f")
        assert import_file(desktop, driven, exported) == f"Import{NBSP}: {added} messages ajoutés, 7 doublons ignorés."
        assert [text for text, _ in kept_texts(desktop)] == texts
        one_more = desktop.root / "un de plus.txt"
        one_more.write_text("Un message de plus\n", encoding="utf-8")
        assert import_file(desktop, driven, one_more) == (
            f"Import refusé{NBSP}: la liste est déjà pleine ({limit} messages ou 16{NBSP}Mio de texte au plus). "
            "La liste est restée comme avant.")
        driven.in_page("main", "document.getElementById('add-msg').click()")
        wait_until(lambda: driven.in_page("main", "return document.getElementById('list-note').textContent")
                   .startswith(f"Message non ajouté{NBSP}: la liste est pleine"), 10, what="« Ajouter » refused")
        assert len(kept_texts(desktop)) == SMALL_LIST
        assert list_size(driven) == SMALL_LIST
