"""An item's edit and delete buttons in the real program: shown under the pointer
and under keyboard focus, hidden again once a mouse click is done with."""

import pytest

from harness import wait_until

ACTIONS_OPACITY = """
const item = document.querySelectorAll('#msg-list li.msg')[arguments[0]];
return getComputedStyle(item.querySelector('.msg-actions')).opacity;
"""

FOCUSED_ITEM = """
const item = document.activeElement && document.activeElement.closest('#msg-list li.msg');
return item ? [...document.querySelectorAll('#msg-list li.msg')].indexOf(item) : -1;
"""


def screen_point(desktop, driven, selector, index=0):
    rect = driven.in_page("main", """
const box = document.querySelectorAll(arguments[0])[arguments[1]].getBoundingClientRect();
return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
""", selector, index)
    client = desktop.geometry(desktop.find_windows("^Velumetra$")[0])
    return client["x"] + int(rect["x"]), client["y"] + int(rect["y"])


def opacity(driven, index):
    return driven.in_page("main", ACTIONS_OPACITY, index)


def test_a_clicked_item_hides_its_actions_once_the_pointer_leaves(desktop, driven):
    x, y = screen_point(desktop, driven, "#msg-list li.msg .msg-text", 1)
    desktop.click(x, y)
    wait_until(lambda: opacity(driven, 1) == "1", 5, what="the actions under the pointer")
    assert driven.in_page("main", FOCUSED_ITEM) == 1, "the click focused the item"
    desktop.run(["xdotool", "mousemove", "5", "5"])
    wait_until(lambda: opacity(driven, 1) == "0", 5, what="the actions to hide once the pointer left")
    # The click toggled the item; switch it back for the next test.
    desktop.click(x, y)
    desktop.run(["xdotool", "mousemove", "5", "5"])


def test_tab_shows_the_actions_of_the_item_it_reaches(desktop, driven):
    x, y = screen_point(desktop, driven, "#msg-list li.msg .msg-text", 2)
    desktop.click(x, y)
    desktop.run(["xdotool", "mousemove", "5", "5"])
    wait_until(lambda: opacity(driven, 2) == "0", 5, what="the actions hidden after the click")
    # From the clicked item, Tab goes to its edit button, then its delete button, then the next item.
    for expected_item in (2, 2, 3):
        desktop.run(["xdotool", "key", "Tab"])
        wait_until(lambda: driven.in_page("main", FOCUSED_ITEM) == expected_item, 5,
                   what=f"keyboard focus inside item {expected_item}")
        wait_until(lambda: opacity(driven, expected_item) == "1", 5,
                   what=f"the actions of item {expected_item} under keyboard focus")
    wait_until(lambda: opacity(driven, 2) == "0", 5, what="the left item's actions to hide")
