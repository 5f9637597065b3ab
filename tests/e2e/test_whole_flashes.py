"""Every flash of the real program is whole and inside the screen: the longest
default text at every cell, a 300-character and a 2,000-character text, on a
1280×800 and a 1024×768 screen, each flash's box measured in the overlay page
as the program shows it."""

import pytest

from harness import Desktop, wait_until
from kept_files import one_message_at

LONGEST_DEFAULT = "Les pensées positives prennent la première place"
WORDS = "Je rayonne de calme, de confiance et de gratitude envers la vie chaque jour " * 40
TEXTS = [LONGEST_DEFAULT, WORDS[:299].rstrip() + ".", WORDS[:1999].rstrip() + "."]

FLASH = """
const flash = document.getElementById('flash');
const box = flash.getBoundingClientRect();
return { text: flash.textContent, opacity: getComputedStyle(flash).opacity,
         box: [box.left, box.top, box.right, box.bottom],
         screen: [document.documentElement.clientWidth, document.documentElement.clientHeight] };
"""


@pytest.mark.parametrize("screen", [(1280, 800), (1024, 768)], ids=["1280x800", "1024x768"])
def test_every_flash_lies_whole_inside_the_screen(screen):
    with Desktop(screen=screen) as desktop, desktop.driven_app() as driven:
        wait_until(lambda: driven.in_page("overlay", "return document.readyState") == "complete",
                   what="the overlay page")
        for text in TEXTS:
            for cell in range(6):
                one_message_at(desktop, driven, text, cell)
                driven.in_page("overlay", "document.getElementById('flash').textContent = ''")
                driven.in_page("main", "document.getElementById('test-now').click()")
                flash = wait_until(lambda: (facts := driven.in_page("overlay", FLASH))["text"] and facts,
                                   10, what="the test flash")
                left, top, right, bottom = flash["box"]
                assert flash["screen"] == list(screen), flash
                what = f"{len(text)} characters at cell {cell}: {flash['box']}"
                assert 0 <= left and right <= screen[0], what
                assert 0 <= top and bottom <= screen[1], what
