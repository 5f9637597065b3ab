"""Lists the real program must publish whatever their size or content: ten
thousand long messages, a text with half a UTF-16 pair; and a publication the
program does refuse is said in the page console."""

import pytest

from harness import wait_until
from kept_files import forget_kept, keep_list
from shown_list import list_size

COUNT, LENGTH = 10_000, 300

RELOAD = "document.getElementById('msg-list').replaceChildren(); location.reload()"

FLASHED = "return document.getElementById('flash').textContent"

# Half of a UTF-16 pair cannot be kept in a file (every file and JSON reader refuses it): only an
# earlier version's web storage can hold one, which a first start then hands over. WebDriver's
# JSON cannot carry one either: it is made here.
SEED_ONE_TEXT = """
const parts = arguments[0];
const text = parts.join(String.fromCharCode(0xd800));
localStorage.setItem('velumetra.messages.v1', JSON.stringify([{ id: 'a', text, active: true }]));
"""

# The bridge keeps its own copies of what it relies on, so no page script can stand in for the
# native side. A real refusal is made instead: every published text becomes half of a UTF-16
# pair, which JSON carries as an escape that the program's reader refuses. Everything from the
# publication to the console line then runs as it does for any refused call.
REFUSE_PUBLICATIONS = """
String.prototype.toWellFormed = function () { return String.fromCharCode(0xd800); };
"""


# The pages' console lines reach the program's standard error.
DRIVEN_ENV = {"VELUMETRA_PAGE_CONSOLE": "1"}


@pytest.fixture
def driven(desktop, driven):
    """The shared program, its control page back to the defaults: nothing kept, reloaded; the
    overlay's last text wiped, so that a test waiting for a flash does not read an earlier test's
    (on a busy machine the wait may ask before the new flash is there)."""
    forget_kept(desktop)
    driven.in_page("main", "localStorage.clear(); " + RELOAD)
    wait_until(lambda: list_size(driven) == 7, 30, what="the default list after the reload")
    driven.in_page("overlay", "document.getElementById('flash').textContent = ''")
    yield driven
    # The next start would draw whatever this test left kept.
    forget_kept(desktop)
    driven.in_page("main", "localStorage.clear()")


def click_in_main(driven, element_id):
    driven.in_page("main", "document.getElementById(arguments[0]).click()", element_id)


def test_ten_thousand_long_messages_publish_and_flash(desktop, driven):
    entries = []
    for i in range(COUNT):
        head = f"Message {i:05d} "
        entries.append([f"id-{i}", head + "é" * (LENGTH - len(head)), True])
    keep_list(desktop, entries)
    driven.in_page("main", RELOAD)
    # Reading ten thousand long texts takes the page a while on a busy machine.
    wait_until(lambda: list_size(driven) == COUNT, 120, interval=1, what="the long list drawn")

    click_in_main(driven, "test-now")
    first = wait_until(lambda: driven.in_page("overlay", FLASHED), 20, what="a test flash of the long list")
    assert first.startswith("Message ") and len(first) == LENGTH

    click_in_main(driven, "test-mode")
    for field, value in (("min-interval", "0,6"), ("max-interval", "0,7")):
        driven.in_page("main", """
const field = document.getElementById(arguments[0]);
field.value = arguments[1];
field.dispatchEvent(new Event('input', { bubbles: true }));""", field, value)
    click_in_main(driven, "power")
    # Scheduled flashes follow: another of the ten thousand texts replaces the first.
    wait_until(lambda: driven.in_page("overlay", FLASHED) not in ("", first), 20,
               what="a scheduled flash of another text")
    click_in_main(driven, "power")


def test_half_a_utf16_pair_does_not_stop_publication(desktop, driven):
    forget_kept(desktop)
    driven.in_page("main", SEED_ONE_TEXT, ["Collé ", " ici"])
    driven.in_page("main", RELOAD)
    wait_until(lambda: list_size(driven) == 1, 20, what="the one-message list")
    click_in_main(driven, "test-now")
    assert wait_until(lambda: driven.in_page("overlay", FLASHED), 20, what="a test flash") == "Collé \ufffd ici"


def test_a_refused_publication_is_said_in_the_console(desktop, driven):
    driven.in_page("main", REFUSE_PUBLICATIONS)
    driven.in_page("main", "document.querySelector('#msg-list li.msg').click()")
    wait_until(lambda: "[velumetra] settings not published: the call is not valid JSON" in desktop.driven_output(), 30,
               what="the refused publication in the console")
    click_in_main(driven, "power")
    wait_until(lambda: "[velumetra] vel-start not sent: the call is not valid JSON" in desktop.driven_output(), 30,
               what="the order that could not follow it, in the console")
