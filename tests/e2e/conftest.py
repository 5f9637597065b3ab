import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

import pytest

from harness import Desktop


@pytest.fixture(scope="module")
def desktop():
    """One desktop per test file: its tests share the program's windows, so a file's tests must
    leave global state as they found it or start their own."""
    with Desktop() as running:
        yield running


@pytest.fixture(scope="module")
def driven(request, desktop):
    """One program under WebDriver per test file, both its pages in use, on the file's desktop
    (a file may give a `desktop` fixture of its own). A file's `DRIVEN_ENV` adds to the program's
    environment. Its tests share the program: each leaves it as it found it, or the file starts
    programs of its own."""
    with desktop.ready_app(extra_env=getattr(request.module, "DRIVEN_ENV", None)) as session:
        yield session


@pytest.fixture(scope="module")
def sway_waybar():
    """One sway + waybar desktop per test file (`sway_waybar_desktop.py`): its tests share the
    bars and the session bus, and start their own programs."""
    from sway_waybar_desktop import SwayWaybarDesktop
    with SwayWaybarDesktop() as running:
        yield running
