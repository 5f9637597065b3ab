"""Several lists and picture entries in the real program: a list an earlier version kept loads as
« Mes affirmations »; lists made, renamed, switched off and deleted in the window are kept and
come back at the next start; a picture picked in the desktop's own dialog shows as a row of its
list, from the program's scheme, survives a restart, and its file goes with its last entry; a
new start shows the list the user left."""

import subprocess
import sys
from pathlib import Path

import pytest

from file_dialog import answer_dialog
from harness import Desktop, wait_until
from kept_files import data_folder, keep_list, kept_lists, kept_settings

MAKE_IMAGES = Path(__file__).resolve().parents[1] / "support" / "make_images.py"
NBSP = "\u00a0"

# The picker and the rows as shown: the option texts, the one selected, the list's switch, and
# each row drawn as [text or picture source, active, loaded] (loaded: a picture drew its pixels).
SHOWN = """
const select = document.getElementById('list-select');
const rows = [...document.querySelectorAll('#msg-list > li.msg')].map((item) => {
  const image = item.querySelector('img');
  return image
    ? [image.getAttribute('src'), item.classList.contains('active'), image.complete && image.naturalWidth > 0]
    : [item.querySelector('.msg-text')?.textContent, item.classList.contains('active'), true];
});
return {
  options: [...select.options].map((option) => option.textContent),
  shown: select.selectedOptions[0]?.textContent ?? null,
  active: document.getElementById('list-active').getAttribute('aria-checked'),
  rows,
};
"""

CLICK = "document.getElementById(arguments[0]).click()"

# Types a name into the field that has the keyboard and presses Enter, as a user would finish.
NAME_AND_ENTER = """
const field = document.activeElement;
field.value = arguments[0];
field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
"""

SHOW = """
const select = document.getElementById('list-select');
select.value = [...select.options].find((option) => option.textContent === arguments[0]).value;
select.dispatchEvent(new Event('change'));
"""


@pytest.fixture
def fresh():
    with Desktop() as desktop:
        yield desktop


@pytest.fixture
def pictures(fresh):
    folder = fresh.root / "pictures"
    subprocess.run([sys.executable, str(MAKE_IMAGES), str(folder)], check=True)
    return folder


def picture_files(desktop):
    folder = Path(desktop.env["XDG_DATA_HOME"]) / "com.quarnsby.velumetra" / "images"
    return sorted(path.name for path in folder.iterdir()) if folder.exists() else []


def shown(driven):
    try:
        return driven.in_page("main", SHOWN)
    except RuntimeError:  # between documents
        return None


def wait_shown(driven, expected, what):
    def matches():
        state = shown(driven)
        return state if state == expected else None
    try:
        return wait_until(matches, 60, interval=0.2, what=what)
    except TimeoutError:
        raise AssertionError(f"{what}: shown {shown(driven)}, expected {expected}") from None


def summary(lists):
    """The kept lists as (name, active, [text or picture name, active])."""
    return [(one["name"], one["active"],
             [[content if isinstance(content, str) else content["image"], on] for _, content, on in one["entries"]])
            for one in lists]


def test_lists_made_in_the_window_are_kept_with_their_pictures(fresh, pictures):
    # An earlier version kept its one list here.
    keep_list(fresh, [["a", "Premier", True], ["b", "Deuxième", False]])
    first = {"options": ["Mes affirmations"], "shown": "Mes affirmations", "active": "true",
             "rows": [["Premier", True, True], ["Deuxième", False, True]]}
    with fresh.driven_app() as driven:
        wait_shown(driven, first, "the earlier list as « Mes affirmations »")

        # « Nouvelle liste », named at once; a text and a picture in it.
        driven.in_page("main", CLICK, "list-new")
        wait_until(lambda: driven.in_page("main", "return document.activeElement.id") == "list-name", 10,
                   what="the new list's name field")
        driven.in_page("main", NAME_AND_ENTER, "Sport")
        wait_until(lambda: (shown(driven) or {}).get("shown") == "Sport", 10, what="the new list shown")
        driven.in_page("main", CLICK, "add-msg")
        wait_until(lambda: driven.in_page("main", "return document.activeElement.className") == "msg-edit", 10,
                   what="the new message's field")
        driven.in_page("main", NAME_AND_ENTER, "Je cours")
        driven.in_page("main", CLICK, "add-image")
        answer_dialog(fresh, "Ajouter une image", pictures / "still.png")
        [name] = wait_until(lambda: picture_files(fresh), 30, what="the picture kept")
        source = f"velumetra://app/images/{name}"
        sport = {"options": ["Mes affirmations", "Sport"], "shown": "Sport", "active": "true",
                 "rows": [["Je cours", True, True], [source, True, True]]}
        wait_shown(driven, sport, "the text and the picture in « Sport », the picture drawn")

        # Switched off, then a third list deleted after the confirmation.
        driven.in_page("main", CLICK, "list-active")
        driven.in_page("main", CLICK, "list-new")
        wait_until(lambda: driven.in_page("main", "return document.activeElement.id") == "list-name", 10,
                   what="the third list's name field")
        driven.in_page("main", NAME_AND_ENTER, "Passagère")
        wait_until(lambda: (shown(driven) or {}).get("shown") == "Passagère", 10, what="the third list shown")
        driven.in_page("main", CLICK, "list-delete")
        wait_until(lambda: driven.in_page("main", "return document.getElementById('confirm-modal').open"), 10,
                   what="the delete question")
        assert driven.in_page("main", "return document.getElementById('confirm-sub').textContent") == \
            f"«{NBSP}Passagère{NBSP}»"
        driven.in_page("main", CLICK, "confirm-ok")

        # The first list renamed.
        driven.in_page("main", SHOW, "Mes affirmations")
        driven.in_page("main", CLICK, "list-rename")
        driven.in_page("main", NAME_AND_ENTER, "Les miennes")
        expected = [("Les miennes", True, [["Premier", True], ["Deuxième", False]]),
                    ("Sport", False, [["Je cours", True], [name, True]])]
        wait_until(lambda: summary(kept_lists(fresh)) == expected, 20, what="the lists kept")

    with fresh.driven_app() as driven:
        wait_shown(driven, {"options": ["Les miennes", "Sport (désactivée)"], "shown": "Les miennes",
                            "active": "true", "rows": first["rows"]}, "the first list after the restart")
        driven.in_page("main", SHOW, "Sport (désactivée)")
        wait_shown(driven, {**sport, "options": ["Les miennes", "Sport (désactivée)"],
                            "shown": "Sport (désactivée)", "active": "false"},
                   "« Sport » after the restart, its picture drawn")

        # The picture's only entry deleted: its file goes.
        driven.in_page("main", "document.querySelector('#msg-list li.msg-image .act.del').click()")
        wait_until(lambda: driven.in_page("main", "return document.getElementById('confirm-modal').open"), 10,
                   what="the delete question")
        assert driven.in_page("main", "return document.getElementById('confirm-sub').textContent") == \
            f"«{NBSP}Image 40{NBSP}×{NBSP}30{NBSP}»"
        driven.in_page("main", CLICK, "confirm-ok")
        wait_until(lambda: picture_files(fresh) == [], 20, what="the picture's file removed")
        assert summary(kept_lists(fresh))[1] == ("Sport", False, [["Je cours", True]])
        sport_id = kept_lists(fresh)[1]["id"]
        wait_until(lambda: (kept_settings(fresh) or {}).get("shownList") == sport_id, 20, what="the list shown kept")
    assert (data_folder(fresh) / "messages.json").exists()

    # The next start reopens on the list the user left.
    with fresh.driven_app() as driven:
        wait_shown(driven, {"options": ["Les miennes", "Sport (désactivée)"], "shown": "Sport (désactivée)",
                            "active": "false", "rows": [["Je cours", True, True]]},
                   "« Sport » shown again after the restart")
