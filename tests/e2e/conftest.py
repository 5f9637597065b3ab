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
