"""The desktop entry and the AppStream metainfo: valid for the desktop's own
validators, and agreeing with each other and with the release they describe."""

import configparser
import re
import os
import subprocess
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pytest

DESKTOP_ENTRY = Path(os.environ["VELUMETRA_DESKTOP_ENTRY"])
METAINFO = Path(os.environ["VELUMETRA_METAINFO"])
CHANGELOG = Path(os.environ["VELUMETRA_CHANGELOG"])
VERSION = os.environ["VELUMETRA_PROJECT_VERSION"]
APP_ID = "com.quarnsby.velumetra"


@pytest.mark.parametrize("command", [
    ["desktop-file-validate", str(DESKTOP_ENTRY)],
    ["appstreamcli", "validate", "--no-net", "--no-color", str(METAINFO)],
], ids=["desktop-entry", "metainfo"])
def test_validator_accepts(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stdout + result.stderr
    # desktop-file-validate answers 0 even for hints and deprecations.
    assert "error" not in result.stdout.lower() and "warning" not in result.stdout.lower(), result.stdout


def desktop_entry():
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(DESKTOP_ENTRY, encoding="utf-8")
    return parser["Desktop Entry"]


def test_every_name_the_desktop_matches_on_is_the_application_id():
    entry = desktop_entry()
    metainfo = ElementTree.parse(METAINFO).getroot()
    names = {
        "desktop entry file": DESKTOP_ENTRY.name.removesuffix(".desktop"),
        "window class": entry["StartupWMClass"],
        "icon": entry["Icon"],
        "metainfo id": metainfo.findtext("id"),
        "metainfo file": METAINFO.name.removesuffix(".metainfo.xml"),
        "launchable": metainfo.findtext("launchable[@type='desktop-id']").removesuffix(".desktop"),
    }
    assert names == dict.fromkeys(names, APP_ID)


def test_release_notes_name_the_version_being_built():
    metainfo = ElementTree.parse(METAINFO).getroot()
    newest_release = metainfo.find("releases/release").get("version")
    newest_changelog_entry = CHANGELOG.read_text().split("(", 1)[1].split(")", 1)[0]
    assert (newest_release, newest_changelog_entry) == (VERSION, VERSION)


def test_summary_and_description_in_french_and_english():
    metainfo = ElementTree.parse(METAINFO).getroot()
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    for path in ("summary", "description/p", "screenshots/screenshot/caption"):
        languages = {element.get(lang, "en") for element in metainfo.findall(path)}
        assert languages == {"en", "fr"}, path


# Where French wants a no-break space and a plain one (or none) stands: inside guillemets, and
# before the high punctuation.
FRENCH_SPACING_MISTAKES = re.compile(r"« |«(?=[^\u00a0\u202f])| »|(?<=[^\u00a0\u202f])[»:;?!]")


def french_texts():
    metainfo = ElementTree.parse(METAINFO).getroot()
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    # Line breaks of the file folded into spaces; a no-break space is kept as it is.
    texts = [re.sub(r"[ \t\n]+", " ", "".join(element.itertext())).strip()
             for element in metainfo.iter() if element.get(lang) == "fr"]
    entry = desktop_entry()
    # Keywords are a list whose separator is the semicolon.
    texts += [value for key, value in entry.items() if key.endswith("[fr]") and not key.startswith("Keywords")]
    return texts


def test_french_texts_have_no_break_spaces_before_high_punctuation_and_inside_guillemets():
    texts = french_texts()
    assert any(":" in text for text in texts), "the texts looked at hold punctuation"
    assert [text for text in texts if FRENCH_SPACING_MISTAKES.search(text)] == []
