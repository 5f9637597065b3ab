"""The real time on screen in the real program: the overlay measures its display's frame interval
while it flashes, and the settings view then says how long a flash of the chosen duration stays on
screen, in whole frames; a reloaded control page shows it again at once."""

import re

from harness import Desktop, wait_until

LINE = re.compile(r"^≈ (\d+),(\d) ms à l'écran, (\d+) (images?) à (\d+) Hz$")

READ_LINE = """
const line = document.getElementById('display-time');
return { text: line.textContent, visible: line.checkVisibility() };
"""

SET_DURATION = """
const field = document.getElementById('duration');
field.value = arguments[0];
field.dispatchEvent(new Event('input', { bubbles: true }));
"""


def shown_line(driven):
    line = driven.in_page("main", READ_LINE)
    return line["text"] if line["visible"] else None


def parsed(text):
    match = LINE.match(text or "")
    assert match, f"not a time-on-screen line: {text!r}"
    whole, tenth, frames, noun, hertz = match.groups()
    assert noun == ("image" if frames == "1" else "images"), text
    return float(f"{whole}.{tenth}"), int(frames), int(hertz)


def test_the_line_appears_after_a_flash_and_follows_the_duration():
    with Desktop() as desktop, desktop.ready_app(painted=False) as driven:
        driven.in_page("main", "document.getElementById('to-settings').click()")
        assert driven.in_page("main", READ_LINE) == {"text": "", "visible": False}, \
            "a line before anything was measured"

        driven.in_page("main", "document.getElementById('test-now').click()")
        text = wait_until(lambda: shown_line(driven), 20, what="the time-on-screen line")
        on_screen, frames, hertz = parsed(text)
        assert 10 <= hertz <= 500, text
        # 12 ms: one frame on any display slower than 83 Hz, two on a faster one.
        assert frames == (1 if hertz < 83 else 2) or abs(12 * hertz / 1000 - frames) < 1, text
        assert abs(on_screen - frames * 1000 / hertz) < 0.5 + frames * 1000 / hertz * 0.01, text

        # A second at that rate is about as many frames as hertz.
        driven.in_page("main", SET_DURATION, "1000")
        longer = wait_until(lambda: (t := shown_line(driven)) != text and t, 10, what="the line to follow")
        _, second_frames, same_hertz = parsed(longer)
        assert same_hertz == hertz, longer
        assert abs(second_frames - hertz) <= max(2, hertz * 0.02), longer

        # The control page loaded again: the measure comes back without a new flash.
        driven.switch_to("main")
        driven.request("POST", f"/session/{driven.session}/refresh", {})
        wait_until(lambda: driven.in_page("main", "return document.readyState") == "complete",
                   what="the reloaded control page")
        driven.in_page("main", "document.getElementById('to-settings').click()")
        again = wait_until(lambda: shown_line(driven), 10, what="the line on the reloaded page")
        assert parsed(again)[2] == hertz, again
