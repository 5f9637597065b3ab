"""The lists and the settings the program keeps between runs, read and written here the way its
own files are laid out (services/kept_data/list_files.hpp, kept_list.hpp, kept_settings.hpp): a
test puts lists in place before a start or a reload, or reads what a run kept without asking the
program.

  messages.json     {"format": 2, "generation": g, "lists": [{id, name, active, entries}, …]}
  messages.journal  {"format": 2, "generation": g}, then one change a line
  settings.json     {"format": 1, "settings": {…}}

Earlier versions wrote one list, {"format": 1, "generation": g, "entries": [...]}, with a
journal of the same format; the program reads it as its first list, « Mes affirmations ».
"""

import json
from pathlib import Path

IDENTIFIER = "com.quarnsby.velumetra"
LIST, JOURNAL, SETTINGS = "messages.json", "messages.journal", "settings.json"
FIRST_LIST = "Mes affirmations"


def data_folder(desktop) -> Path:
    return Path(desktop.env["XDG_DATA_HOME"]) / IDENTIFIER


def _find(lists, entry_id):
    for one in lists:
        for entry in one["entries"]:
            if entry[0] == entry_id:
                return one, entry
    return None, None


def _list_named(lists, list_id):
    return next((one for one in lists if one["id"] == list_id), None)


def _play(lists, change):
    """One journal line over the lists, as the program plays it; False when it does not fit."""
    if "add" in change:
        target = lists[0] if "list" not in change else _list_named(lists, change["list"])
        if target is None or any(_find(lists, entry[0])[1] is not None for entry in change["add"]):
            return False
        target["entries"].extend([list(entry) for entry in change["add"]])
        return True
    if "newList" in change:
        if _list_named(lists, change["newList"]) is not None:
            return False
        lists.append({"id": change["newList"], "name": change["name"], "active": change["active"], "entries": []})
        return True
    for key in ("renameList", "switchList", "removeList"):
        if key in change:
            target = _list_named(lists, change[key])
            if target is None:
                return False
            if key == "renameList":
                target["name"] = change["name"]
            elif key == "switchList":
                target["active"] = change["active"]
            else:
                lists.remove(target)
            return True
    key = next(name for name in ("edit", "switch", "remove") if name in change)
    owner, entry = _find(lists, change[key])
    if entry is None:
        return False
    if key == "edit":
        entry[1] = change["text"]
    elif key == "switch":
        entry[2] = change["active"]
    else:
        owner["entries"].remove(entry)
    return True


def kept_lists(desktop):
    """The kept lists ({id, name, active, entries}), the journal played over them; None when none
    is kept. Fails when a journal line of the lists' generation does not fit them."""
    folder = data_folder(desktop)
    if not (folder / LIST).exists():
        return None
    kept = json.loads((folder / LIST).read_text(encoding="utf-8"))
    if kept["format"] == 1:
        lists = [{"id": "first", "name": FIRST_LIST, "active": True, "entries": kept["entries"]}]
    else:
        lists = kept["lists"]
    lists = [dict(one, entries=[list(entry) for entry in one["entries"]]) for one in lists]
    journal = folder / JOURNAL
    if not journal.exists():
        return lists
    lines = journal.read_text(encoding="utf-8").split("\n")
    if json.loads(lines[0]).get("generation") != kept["generation"]:
        return lists
    # The last element follows the last line end: a line cut short, or nothing.
    for line in lines[1:-1]:
        assert _play(lists, json.loads(line)), f"a journal line that does not fit the lists: {line[:200]}"
    return lists


def kept_entries(desktop):
    """The first kept list as [id, text, active] lists; None when none is kept."""
    lists = kept_lists(desktop)
    return None if lists is None else lists[0]["entries"]


def kept_texts(desktop):
    """The first kept list as [text, active] pairs, or None."""
    entries = kept_entries(desktop)
    return None if entries is None else [[text, active] for _, text, active in entries]


def _next_generation(folder):
    if (folder / LIST).exists():
        return json.loads((folder / LIST).read_text(encoding="utf-8")).get("generation", 0) + 1
    return 1


def keep_list(desktop, entries):
    """Puts `entries` ([id, text, active]) in place as the kept list, in the form earlier versions
    wrote (one list), with an empty journal; the program reads it as its first list at its next
    start or when the control page loads again."""
    folder = data_folder(desktop)
    folder.mkdir(parents=True, exist_ok=True)
    generation = _next_generation(folder)
    (folder / LIST).write_text(json.dumps({"format": 1, "generation": generation, "entries": entries},
                                          ensure_ascii=False), encoding="utf-8")
    (folder / JOURNAL).write_text(json.dumps({"format": 1, "generation": generation}) + "\n", encoding="utf-8")


def keep_lists(desktop, lists):
    """Puts `lists` ({id, name, active, entries}) in place as the kept lists, in today's form."""
    folder = data_folder(desktop)
    folder.mkdir(parents=True, exist_ok=True)
    generation = _next_generation(folder)
    (folder / LIST).write_text(json.dumps({"format": 2, "generation": generation, "lists": lists},
                                          ensure_ascii=False), encoding="utf-8")
    (folder / JOURNAL).write_text(json.dumps({"format": 2, "generation": generation}) + "\n", encoding="utf-8")


def kept_settings(desktop):
    path = data_folder(desktop) / SETTINGS
    return json.loads(path.read_text(encoding="utf-8"))["settings"] if path.exists() else None


def keep_settings(desktop, settings):
    folder = data_folder(desktop)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / SETTINGS).write_text(json.dumps({"format": 1, "settings": settings}, ensure_ascii=False),
                                   encoding="utf-8")


def forget_kept(desktop):
    """Takes away every kept file: the next start is a first one (or takes an earlier version's
    web storage)."""
    for name in (LIST, JOURNAL, SETTINGS):
        (data_folder(desktop) / name).unlink(missing_ok=True)


RELOAD = "document.getElementById('msg-list').replaceChildren(); location.reload()"


def one_message_at(desktop, driven, text: str, cell: int):
    """The control page reloaded with `text` its one active message and `cell` its one position,
    kept as the user would have left them."""
    from harness import wait_until

    keep_list(desktop, [["a", text, True]])
    keep_settings(desktop, {"positions": [index == cell for index in range(6)]})
    driven.in_page("main", RELOAD)

    def ready():
        try:
            shown = "return document.querySelector('#msg-list li.msg .msg-text')?.textContent"
            return driven.in_page("main", shown) == text
        except RuntimeError:  # between documents
            return False
    wait_until(ready, 20, what="the control page with the one message")
