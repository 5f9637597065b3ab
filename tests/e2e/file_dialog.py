"""The desktop's own file dialog (GTK's file chooser, there being no portal on the test display),
answered from the keyboard as a user would."""

import contextlib
import sys

from harness import wait_until


def click(driven, button):
    driven.in_page("main", "document.getElementById(arguments[0]).click()", button)


def active_window(desktop):
    out = desktop.run(["xdotool", "getactivewindow"], check=False).strip()
    return int(out) if out.isdigit() else 0


def answer_dialog(desktop, title, path=None, saving=False):
    """Waits for the dialog, then picks `path` in it the way a user can from the keyboard (a typed
    path and Enter), or dismisses it with Escape; answers once the dialog has gone. `saving`: a
    save dialog, whose name field has the focus. Keys that reach the chooser before it is ready
    for them are lost, so the keys are given again, whole, until the dialog answers."""
    dialogs = wait_until(lambda: desktop.find_windows(f"^{title}$"), 30, what=f"the dialog « {title} »")
    assert len(dialogs) == 1, "one dialog at a time"
    dialog = dialogs[0]

    def keys():
        desktop.run(["xdotool", "windowactivate", "--sync", str(dialog)], check=False)
        wait_until(lambda: active_window(desktop) == dialog, 10, what=f"the dialog « {title} » in front")
        if path is None:
            desktop.run(["xdotool", "key", "Escape"])
            return
        if not saving:
            # A typed "/" opens the location field wherever the focus is (Ctrl+L would toggle
            # it, and the chooser remembers it from the last time).
            desktop.run(["xdotool", "type", "/"])
        # The location or name field has the focus: what it holds is replaced by the path.
        desktop.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"])
        desktop.run(["xdotool", "type", "--delay", "15", str(path)])
        desktop.run(["xdotool", "key", "Return"])

    attempts = 0

    def answered():
        nonlocal attempts
        if not desktop.find_windows(f"^{title}$"):
            return True
        attempts += 1
        with contextlib.suppress(TimeoutError):  # the dialog went meanwhile
            keys()
        return closed_within(desktop, title, 10)

    wait_until(answered, 120, interval=0, what=f"the dialog « {title} » to take the answer")
    if attempts > 1:
        print(f"the dialog « {title} » took the keys at attempt {attempts}", file=sys.stderr)


def closed_within(desktop, title, seconds):
    try:
        wait_until(lambda: not desktop.find_windows(f"^{title}$"), seconds)
        return True
    except TimeoutError:
        return False
