"""The control window by keyboard alone in the real program: Tab reaches every control of both
views in reading order, each is operated with its keys, and the delete dialog holds the keyboard
while it is open; its veil quiets what lies behind it."""

import pytest
from PIL import ImageChops

from harness import wait_until

# The controls a keyboard should reach in the shown view, in document order, each with its box.
CONTROLS = """
const view = document.querySelector('#app > section.view.is-active');
// A group of radios is one stop: its chosen radio.
const oneStop = (element) => element.type !== 'radio' || element.checked;
const controls = [...view.querySelectorAll('button, input, select, [tabindex]')].filter((element) =>
  element.tabIndex >= 0 && !element.disabled && oneStop(element) &&
  (element.getClientRects().length > 0 || element.type === 'radio'));
return controls.map((element) => {
  const box = element.getBoundingClientRect();
  return { name: NAME(element), top: box.top, bottom: box.bottom, left: box.left };
});
"""

NAMING = """
const NAME = (element) => {
  if (!element || element === document.body) return 'body';
  if (element.classList.contains('msg-text')) return 'item:' + element.textContent;
  if (element.dataset.pos) return 'pos-' + element.dataset.pos;
  if (element.type === 'radio') return element.name + '-' + element.value;
  return element.id || element.className;
};
"""

FOCUSED = NAMING + "return NAME(document.activeElement);"

SETTLED = "return document.getAnimations().every((a) => a.playState !== 'running')"


def key(desktop, name):
    desktop.run(["xdotool", "key", name])


def focused(driven):
    return driven.in_page("main", FOCUSED)


def press_until_focused(desktop, driven, key_name, expected):
    key(desktop, key_name)
    wait_until(lambda: focused(driven) == expected, 5, interval=0.05,
               what=f"{key_name} to reach {expected} (focus on {focused(driven)})")


def in_reading_order(boxes):
    """Each control after the one before it: further right on the same row, or on a lower row."""
    wrong = []
    for before, after in zip(boxes, boxes[1:]):
        same_row = after["top"] < before["bottom"] and before["top"] < after["bottom"]
        if not ((same_row and after["left"] > before["left"]) or (not same_row and after["top"] >= before["top"])):
            wrong.append((before["name"], after["name"]))
    return wrong


def walk_with_tab(desktop, driven, view):
    driven.in_page("main", f"document.getElementById('{'to-settings' if view == 'settings' else 'to-messages'}').click()")
    wait_until(lambda: driven.in_page("main", f"return document.getElementById('view-{view}').classList.contains('is-active')"),
               5, what=f"the {view} view")
    controls = driven.in_page("main", NAMING + CONTROLS)
    driven.in_page("main", "document.activeElement.blur()")
    stops = []
    for expected in controls:
        key(desktop, "Tab")
        try:
            wait_until(lambda: focused(driven) == expected["name"], 5, interval=0.05)
        except TimeoutError:
            pass
        stops.append(focused(driven))
    return controls, stops


@pytest.mark.parametrize("view", ["messages", "settings"])
def test_tab_reaches_every_control_in_reading_order(desktop, driven, view):
    try:
        controls, stops = walk_with_tab(desktop, driven, view)
    finally:
        driven.in_page("main", "document.getElementById('to-messages').click()")
    names = [control["name"] for control in controls]
    assert len(names) > 10, names
    assert in_reading_order(controls) == [], "the page's order is not the order one reads it in"
    assert stops == names


def picker_windows(desktop):
    return desktop.find_windows("^Select Colou?r$")


def test_each_kind_of_control_works_from_the_keyboard(desktop, driven):
    # The power switch, with Space.
    driven.in_page("main", "document.getElementById('power').focus()")
    key(desktop, "space")
    wait_until(lambda: driven.in_page("main", "return document.getElementById('power').getAttribute('aria-checked')") == "true",
               5, what="Space to switch the power on")
    key(desktop, "space")
    # An item, with Enter.
    item_state = "return document.querySelectorAll('#msg-list .msg-text')[0].getAttribute('aria-checked')"
    driven.in_page("main", "document.querySelectorAll('#msg-list .msg-text')[0].focus()")
    key(desktop, "Return")
    wait_until(lambda: driven.in_page("main", item_state) == "false", 5, what="Enter to switch the item off")
    key(desktop, "Return")
    wait_until(lambda: driven.in_page("main", item_state) == "true", 5, what="Enter to switch the item on again")

    driven.in_page("main", "document.getElementById('to-settings').click()")
    try:
        # A position cell, with Space.
        cell = "return document.querySelector('#pos-grid input[data-pos=\"1\"]').checked"
        driven.in_page("main", "document.querySelector('#pos-grid input[data-pos=\"1\"]').focus()")
        key(desktop, "space")
        wait_until(lambda: driven.in_page("main", cell) is True, 5, what="Space to check the cell")
        key(desktop, "space")
        wait_until(lambda: driven.in_page("main", cell) is False, 5, what="Space to uncheck the cell")
        # A colour: Space opens the picker, Escape closes it and the focus is back on the button.
        assert picker_windows(desktop) == []
        driven.in_page("main", "document.getElementById('color-swatch').focus()")
        key(desktop, "space")
        wait_until(lambda: picker_windows(desktop), 10, what="the colour picker to open")
        key(desktop, "Escape")
        wait_until(lambda: not picker_windows(desktop), 10, what="Escape to close the colour picker")
        wait_until(lambda: focused(driven) == "color-swatch", 5, what="the focus back on the colour button")
    finally:
        driven.in_page("main", "document.getElementById('to-messages').click()")


def test_the_delete_dialog_holds_the_keyboard_and_escape_answers_no(desktop, driven):
    driven.in_page("main", "document.querySelectorAll('#msg-list .act.del')[1].focus()")
    key(desktop, "space")
    wait_until(lambda: focused(driven) == "confirm-cancel", 5,
               what=f"the dialog to open on « Annuler » (focus on {focused(driven)})")
    for expected in ["confirm-ok", "confirm-cancel", "confirm-ok", "confirm-cancel"]:
        press_until_focused(desktop, driven, "Tab", expected)
    press_until_focused(desktop, driven, "shift+Tab", "confirm-ok")
    key(desktop, "Escape")
    wait_until(lambda: not driven.in_page("main", "return document.getElementById('confirm-modal').open"), 5,
               what="Escape to close the dialog")
    wait_until(lambda: focused(driven) == "act del", 5, what="the focus back on the delete button")
    assert driven.in_page("main", "return document.querySelectorAll('#msg-list li.msg').length") == 7


def luminance(pixel):
    def channel(value):
        c = value / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = pixel
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def test_behind_the_dialog_nothing_stands_out(desktop, driven):
    window = desktop.find_windows("^Velumetra$")[0]
    box = desktop.geometry(window)
    driven.in_page("main", "document.querySelectorAll('#msg-list .act.del')[0].click()")
    try:
        wait_until(lambda: driven.in_page("main", SETTLED), 10, what="the dialog's entrance")
        card = driven.in_page("main", """
const box = document.querySelector('#confirm-modal .modal-card').getBoundingClientRect();
return [box.left, box.top, box.right, box.bottom].map(Math.round);""")
        previous, shot = None, None
        def still():
            nonlocal previous, shot
            shot = desktop.screenshot().crop((box["x"], box["y"], box["x"] + box["width"], box["y"] + box["height"]))
            same = previous is not None and ImageChops.difference(shot, previous).getbbox() is None
            previous = shot
            return same
        wait_until(still, 30, interval=0.1, what="the window painted and still")
        # The wordmark and the list lie behind the veil, above and below the card.
        behind = [shot.crop((0, 0, box["width"], card[1] - 8)), shot.crop((0, card[3] + 8, box["width"], box["height"]))]
        levels = [luminance(pixel) for part in behind for pixel in part.getdata()]
        ratio = (max(levels) + 0.05) / (min(levels) + 0.05)
        assert ratio <= 2.0, f"the brightest text behind the veil stands out {ratio:.2f}:1"
    finally:
        driven.in_page("main", "document.getElementById('confirm-cancel').click()")
