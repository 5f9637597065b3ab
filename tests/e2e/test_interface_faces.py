"""The control window's faces in the real program on a Linux desktop: its labels take the desktop's
own interface face, and its numbers a monospaced face whose zero has no slash ("0 actifs" must not
read as "Ø actifs")."""

import pytest

from harness import Desktop

# A desktop whose interface face is Liberation Sans: fontconfig answers it for "system-ui", as a
# desktop's own configuration does. Without it, every stack here would end on DejaVu Sans.
DESKTOP_FACE = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include>/etc/fonts/fonts.conf</include>
  <alias binding="same"><family>system-ui</family><prefer><family>Liberation Sans</family></prefer></alias>
</fontconfig>
"""

# Width of one line in a face, as the page's engine lays it out.
WIDTH_IN = """
const context = document.createElement('canvas').getContext('2d');
context.font = `40px ${arguments[0]}`;
return context.measureText('Réglages · Démarrer à la connexion').width;
"""

# The zero in the face of the active count, drawn large: how much ink lies inside its counter
# away from the middle, where a slash crosses and a dot or nothing does not.
ZERO_SLASH_INK = """
const face = getComputedStyle(document.getElementById('count-active')).fontFamily;
const canvas = document.createElement('canvas');
canvas.width = 240;
canvas.height = 240;
const context = canvas.getContext('2d');
context.fillStyle = '#fff';
context.fillRect(0, 0, 240, 240);
context.fillStyle = '#000';
context.font = `160px ${face}`;
context.textBaseline = 'middle';
context.fillText('0', 60, 120);
const { data } = context.getImageData(0, 0, 240, 240);
const ink = (x, y) => data[(y * 240 + x) * 4] < 128;
let left = 240, right = 0, top = 240, bottom = 0;
for (let y = 0; y < 240; y += 1) for (let x = 0; x < 240; x += 1) if (ink(x, y)) {
  left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
}
const width = right - left, height = bottom - top;
const middle = [left + width / 2, top + height / 2];
let away = 0, inside = 0;
for (let y = Math.round(top + 0.22 * height); y < top + 0.78 * height; y += 1) {
  for (let x = Math.round(left + 0.32 * width); x < left + 0.68 * width; x += 1) {
    inside += 1;
    if (ink(x, y) && Math.hypot(x - middle[0], y - middle[1]) > 0.2 * width) away += 1;
  }
}
return { face, share: away / inside, width };
"""


@pytest.fixture(scope="module")
def desktop():
    with Desktop() as running:
        config = running.root / "fonts.conf"
        config.write_text(DESKTOP_FACE)
        running.env["FONTCONFIG_FILE"] = str(config)
        yield running


def width_in(driven, face):
    return driven.in_page("main", WIDTH_IN, face)


def test_the_labels_take_the_desktops_interface_face(driven):
    interface = driven.in_page("main", "return getComputedStyle(document.body).fontFamily")
    desktop_face, fallback = width_in(driven, '"Liberation Sans"'), width_in(driven, '"DejaVu Sans"')
    assert desktop_face != fallback, "the two faces must tell apart for this test to mean anything"
    assert width_in(driven, interface) == desktop_face, f"{interface} did not come to the desktop's face"


def test_the_zero_of_the_counters_has_no_slash(driven):
    zero = driven.in_page("main", ZERO_SLASH_INK)
    assert zero["width"] > 40, zero
    assert zero["share"] < 0.02, f"{zero['face']}: {zero['share']:.1%} of the zero's counter is crossed by ink"
