"""The list and the settings the program keeps between runs, read and written here the way its own
files are laid out (services/kept_data/list_files.hpp, kept_settings.hpp): a test puts a list in
place before a start or a reload, or reads what a run kept without asking the program.

  messages.json     {"format": 1, "generation": g, "entries": [[id, text, active], …]}
  messages.journal  {"format": 1, "generation": g}, then one change a line
  settings.json     {"format": 1, "settings": {…}}
"""

import json
from pathlib import Path

IDENTIFIER = "com.quarnsby.velumetra"
LIST, JOURNAL, SETTINGS = "messages.json", "messages.journal", "settings.json"


def data_folder(desktop) -> Path:
    return Path(desktop.env["XDG_DATA_HOME"]) / IDENTIFIER


def _play(entries, change):
    """One journal line over the list, as the program plays it; False when it does not fit."""
    positions = {entry[0]: entry for entry in entries}
    if "add" in change:
        if any(entry[0] in positions for entry in change["add"]):
            return False
        entries.extend([list(entry) for entry in change["add"]])
        return True
    key = next(name for name in ("edit", "switch", "remove") if name in change)
    entry = positions.get(change[key])
    if entry is None:
        return False
    if key == "edit":
        entry[1] = change["text"]
    elif key == "switch":
        entry[2] = change["active"]
    else:
        entries.remove(entry)
    return True


def kept_entries(desktop):
    """The kept list as [id, text, active] lists, the journal played over it; None when none is
    kept. Fails when a journal line of the list's generation does not fit it."""
    folder = data_folder(desktop)
    if not (folder / LIST).exists():
        return None
    kept = json.loads((folder / LIST).read_text(encoding="utf-8"))
    entries = [list(entry) for entry in kept["entries"]]
    journal = folder / JOURNAL
    if not journal.exists():
        return entries
    lines = journal.read_text(encoding="utf-8").split("\n")
    if json.loads(lines[0]).get("generation") != kept["generation"]:
        return entries
    # The last element follows the last line end: a line cut short, or nothing.
    for line in lines[1:-1]:
        assert _play(entries, json.loads(line)), f"a journal line that does not fit the list: {line[:200]}"
    return entries


def kept_texts(desktop):
    """The kept list as [text, active] pairs, or None."""
    entries = kept_entries(desktop)
    return None if entries is None else [[text, active] for _, text, active in entries]


def keep_list(desktop, entries):
    """Puts `entries` ([id, text, active]) in place as the kept list, with an empty journal; the
    program reads it at its next start or when the control page loads again."""
    folder = data_folder(desktop)
    folder.mkdir(parents=True, exist_ok=True)
    generation = 1
    if (folder / LIST).exists():
        generation = json.loads((folder / LIST).read_text(encoding="utf-8")).get("generation", 0) + 1
    (folder / LIST).write_text(json.dumps({"format": 1, "generation": generation, "entries": entries},
                                          ensure_ascii=False), encoding="utf-8")
    (folder / JOURNAL).write_text(json.dumps({"format": 1, "generation": generation}) + "\n", encoding="utf-8")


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
