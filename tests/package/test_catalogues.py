"""The program's message catalogues against its sources: every message the native code hands to
localized() has a translation in each language's catalogue, with the same printf conversions, so
that no line falls back to English under a French locale because a message changed."""

from __future__ import annotations

import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
# The names the native code marks its messages with (runtime/core/localized.hpp).
KEYWORDS = ["localized", "for_translation", "localized_with:1"]
LANGUAGES = sorted(path.stem for path in (ROOT / "po").glob("*.po"))


@pytest.fixture(scope="module")
def template(tmp_path_factory) -> Path:
    """Every marked message of the native sources, as a translator's template."""
    sources = sorted(str(path.relative_to(ROOT)) for part in ("shell", "runtime", "services")
                     for path in (ROOT / part).rglob("*") if path.suffix in (".cpp", ".hpp"))
    out = tmp_path_factory.mktemp("catalogues") / "velumetra.pot"
    subprocess.run(["xgettext", "--language=C++", "--from-code=UTF-8", *(f"--keyword={k}" for k in KEYWORDS),
                    "--output", str(out), *sources], cwd=ROOT, check=True, capture_output=True, text=True)
    return out


def test_there_is_something_to_compare(template):
    # Else the comparison below would pass on nothing at all.
    assert template.read_text().count("msgid ") > 20
    assert "fr" in LANGUAGES


@pytest.mark.parametrize("language", LANGUAGES)
def test_each_catalogue_translates_every_message_with_its_conversions(template, language):
    catalogue = ROOT / "po" / f"{language}.po"
    compared = subprocess.run(["msgcmp", str(catalogue), str(template)], capture_output=True, text=True)
    assert compared.returncode == 0, compared.stderr
    checked = subprocess.run(["msgfmt", "--check", "--output-file=/dev/null", str(catalogue)],
                             capture_output=True, text=True)
    assert checked.returncode == 0, checked.stderr
