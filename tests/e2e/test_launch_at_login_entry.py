"""The launch-at-login entry the real program writes, read by a desktop's own autostart reader
(openbox's, which runs an entry unless its TryExec program is missing): it starts the program
while it is there, and is passed over once the program is gone, as after its package is removed."""

from __future__ import annotations

import shutil
import subprocess
from pathlib import Path

from harness import BINARY, Desktop, wait_until

AUTOSTART_READER = "/usr/lib/x86_64-linux-gnu/openbox-xdg-autostart"


def autostart_listing(desktop) -> str:
    env = dict(desktop.env, XDG_CONFIG_DIRS=str(desktop.root / "no-system-config"))
    return subprocess.run([AUTOSTART_READER, "--list"], env=env, capture_output=True, text=True,
                          check=True, timeout=30).stdout


def test_the_entry_is_passed_over_once_its_program_is_gone(tmp_path):
    # A copy of the program, in a folder with a space, that the test may remove afterwards.
    program = tmp_path / "installed here" / "velumetra"
    program.parent.mkdir()
    shutil.copy2(BINARY, program)
    with Desktop() as desktop:
        entry = Path(desktop.env["XDG_CONFIG_HOME"]) / "autostart" / "Velumetra.desktop"
        with desktop.driven_app(binary=str(program)) as session:
            session.in_page("main", "document.getElementById('autostart').click()")
            wait_until(entry.exists, 10, what="the autostart entry")
        listing = autostart_listing(desktop)
        assert "[*] Velumetra" in listing, listing

        program.unlink()
        listing = autostart_listing(desktop)
        assert "[ ] Velumetra" in listing and "Excluded by: TryExec" in listing, \
            f"the desktop would still start the program that is gone:\n{listing}\n{entry.read_text()}"
