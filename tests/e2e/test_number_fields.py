"""The settings' number fields in the real program: typed keys, as a French user
types them, the record the overlay receives, what the field shows once it loses
focus, and the flash that follows."""

import pytest

from harness import wait_until

# Records every vel-config the overlay receives, through the real bridge.
RECORD_CONFIGS = """
window.__configs = [];
const id = window.__VELUMETRA__.callback((record) => window.__configs.push(record.payload));
return window.__VELUMETRA__.invoke('event.listen', { event: 'vel-config', callback: id });
"""

EMPTY_FIELD = """
const field = document.getElementById(arguments[0]);
field.value = '';
field.dispatchEvent(new Event('input', { bubbles: true }));
"""

# (field, keys typed into the emptied field, text it shows once it loses focus, record member,
# value published after each key it accepted: a key that would make it no number is refused and
# publishes nothing; each value is held to the field's limits, the longest pause to the shortest;
# a power of ten is the number it writes, shown written out).
# The cases run in this order, on one program.
TYPED = [
    ("min-interval", "0,5", "1", "minInterval", [1, 1, 1]),
    ("max-interval", "1.25", "1.25", "maxInterval", [1, 1, 1.2, 1.25]),
    ("duration", "12,5", "12,5", "durationMs", [5, 12, 12, 12.5]),
    ("duration", "1e9", "1000", "durationMs", [5, 5, 1000]),
    ("font-size", "4e1", "40", "fontSize", [10, 10, 40]),
    ("font-size", "4x", "10", "fontSize", [10]),
    ("font-size", "99999", "120", "fontSize", [10, 99, 120, 120, 120]),
]

FLASH = """
const flash = document.getElementById('flash');
const box = flash.getBoundingClientRect();
return { text: flash.textContent, size: getComputedStyle(flash).fontSize,
         box: [box.left, box.top, box.right, box.bottom],
         screen: [document.documentElement.clientWidth, document.documentElement.clientHeight] };
"""

@pytest.fixture(scope="module")
def driven(driven):
    """The shared program in its settings view, the overlay recording what it receives."""
    driven.in_page("overlay", RECORD_CONFIGS)
    driven.in_page("main", "document.getElementById('to-settings').click()")
    return driven


def type_keys(driven, field, keys):
    driven.switch_to("main")
    found = driven.request("POST", f"/session/{driven.session}/element",
                           {"using": "css selector", "value": f"#{field}"})
    element = next(iter(found.values()))
    driven.request("POST", f"/session/{driven.session}/element/{element}/value", {"text": keys})


def published(driven):
    return driven.in_page("overlay", "return window.__configs")


@pytest.mark.parametrize("field, keys, shown, member, values", TYPED, ids=[case[1] for case in TYPED])
def test_the_number_shown_is_the_number_published(driven, field, keys, shown, member, values):
    before = len(published(driven))
    driven.in_page("main", EMPTY_FIELD, field)
    wait_until(lambda: len(published(driven)) > before, 5, what="the emptied field's record")
    before = len(published(driven))
    type_keys(driven, field, keys)
    wait_until(lambda: len(published(driven)) >= before + len(values), 5,
               what=f"{len(values)} records (last: {published(driven)[-1][member]})")
    driven.in_page("main", "document.getElementById(arguments[0]).blur()", field)
    assert driven.in_page("main", "return document.getElementById(arguments[0]).value", field) == shown
    assert [record[member] for record in published(driven)[before:]] == values


def test_a_size_typed_far_above_its_limit_flashes_at_the_limit(driven):
    """The size last typed was 99999: the test flash is 120 px high text, whole on the screen."""
    driven.in_page("overlay", "document.getElementById('flash').textContent = ''")
    driven.in_page("main", "document.getElementById('test-now').click()")
    flash = wait_until(lambda: (facts := driven.in_page("overlay", FLASH))["text"] and facts, 10,
                       what="the test flash")
    assert flash["size"] == "120px"
    left, top, right, bottom = flash["box"]
    width, height = flash["screen"]
    assert 0 <= left and right <= width and 0 <= top and bottom <= height, flash


def test_arrow_keys_step_a_typed_fraction(driven):
    driven.in_page("main", EMPTY_FIELD, "min-interval")
    type_keys(driven, "min-interval", "2,5\ue013")  # then ArrowUp
    wait_until(lambda: published(driven)[-1]["minInterval"] == 3, 5, what="the step up to 3")
    assert driven.in_page("main", "return document.getElementById('min-interval').value") == "3"
