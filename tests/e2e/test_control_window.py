"""The two pages inside the real program: flashes seen on screen, the power
switch clicked through the overlay, the list kept across restarts, and the
launch-at-login switch reflecting and changing the autostart entry."""

from pathlib import Path

import pytest

from harness import set_control, wait_until
from screen_probe import (CELLS, FLASH_STARTS, OUTER_CELLS, RECORD_FLASH_STARTS, ScreenProbe,
                          flash_regions, frame_interval, match_flashes)


def flash_pixels(shot, baseline, half_height=16, half_width=100):
    """Pixels around the outer cells that differ from the baseline: a flash's text and stroke."""
    count = 0
    for index in OUTER_CELLS:
        cx, cy = CELLS[index]
        for y in range(cy - half_height, cy + half_height, 2):
            for x in range(cx - half_width, cx + half_width, 2):
                a, b = shot.getpixel((x, y)), baseline.getpixel((x, y))
                if sum(abs(p - q) for p, q in zip(a, b)) > 90:
                    count += 1
    return count


def click_on_screen(desktop, driven, selector):
    """Clicks an element of the control page with the real pointer, through the overlay."""
    rect = driven.in_page("main", """
const box = document.querySelector(arguments[0]).getBoundingClientRect();
return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
""", selector)
    client = desktop.geometry(desktop.find_windows("^Velumetra$")[0])
    desktop.click(client["x"] + int(rect["x"]), client["y"] + int(rect["y"]))


# Clicks the switch `clicks` times in one go, then asks the service once more:
# that last question is answered only after every toggle before it has run.
QUICK_TOGGLES = """
const [clicks, done] = arguments;
const shell = window.__VELUMETRA__;
const switchButton = document.getElementById('autostart');
shell.invoke('launch_at_login.is_enabled').then(async () => {
  for (let i = 0; i < clicks; i += 1) switchButton.click();
  const enabled = await shell.invoke('launch_at_login.is_enabled');
  done({ shown: switchButton.getAttribute('aria-checked'), enabled });
}, (error) => done({ error: String(error.message) }));
"""


# The tests of one start share it: each turns flashing off again, and the quick toggles leave the
# entry as they found it. The program runs once per user and display, so the tests that restart it
# run after it has gone (the class ends it).
@pytest.fixture(scope="class")
def driven(desktop):
    with desktop.ready_app() as session:
        yield session


class TestOnOneStart:
    def test_tester_shows_a_flash_that_is_gone_after(self, desktop, driven):
        driven.in_page("overlay", RECORD_FLASH_STARTS)
        with ScreenProbe(desktop, flash_regions()) as probe:
            driven.in_page("main", "document.getElementById('test-now').click()")
            # On a busy machine the order can take seconds to reach the overlay, and without a GPU
            # the first text it draws a moment more to reach the screen: each is waited for apart.
            wait_until(lambda: driven.in_page("overlay", FLASH_STARTS), 30, what="the overlay to show the flash")
            probe.wait_for(lambda p: p.shown, timeout=30,
                           what="a test flash on screen and gone again")
            flash = probe.shown[0]
            # Then watch a second more: it must not come back, and the probe must have been looking.
            probe.watch_until(flash["to"] + 1000)
        assert probe.shown == [flash], "one flash, and nothing after it"
        assert not probe.summary["showing_at_end"]
        # Stalls of the probe on a busy machine are allowed, none long enough to hide a test flash.
        assert probe.blind_during(flash["from"], flash["to"] + 1000) < 250, probe.gaps
        # A 550 ms flash (the page tests pin its frames); on a busy machine its first frame can
        # reach the screen late, so only its end is held to a bound here.
        assert flash["ms"] < 1000, flash

    def test_scheduled_12_ms_flashes_reach_the_screen(self, desktop, driven):
        frame_ms = frame_interval(driven)
        for field, value in (("duration", "12"), ("min-interval", "0.15"), ("max-interval", "0.25")):
            set_control(driven, field, value)
        driven.in_page("overlay", RECORD_FLASH_STARTS)
        with ScreenProbe(desktop, flash_regions()) as probe:
            driven.in_page("main", "document.getElementById('power').click()")
            wait_until(lambda: len(driven.in_page("overlay", FLASH_STARTS)) >= 80, 120, interval=0.2,
                       what="eighty flashes")
            driven.in_page("main", "document.getElementById('power').click()")
            starts = driven.in_page("overlay", FLASH_STARTS)
            probe.watch_until(starts[-1] + 300)
        flashes = match_flashes(starts, probe)
        # A flash is only judged where the probe was looking: a stall of the probe on a busy
        # machine, as long as a frame, says nothing about the flash.
        judged = [f for f in flashes if f.shown or f.blind_ms < frame_ms]
        reached = [f for f in judged if f.shown]
        report = (f"{len(reached)} of {len(judged)} judged flashes reached the screen; "
                  f"ms on screen {[round(f.shown['ms']) for f in reached]}")
        assert len(judged) >= 30, report
        # Counting from the set text, one flash in four (half on a busy machine) never reached the
        # screen; a busy machine still loses a few, never that many. A flash left on screen merges
        # with the next ones into one run, and fails here too.
        assert len(reached) >= 0.85 * len(judged), report

    def test_power_switch_clicked_through_the_overlay_starts_flashing(self, desktop, driven):
        baseline = desktop.screenshot()
        driven.in_page("main", "document.getElementById('test-mode').click()")
        set_control(driven, "min-interval", "0.6")
        set_control(driven, "max-interval", "0.7")
        click_on_screen(desktop, driven, "#power")
        wait_until(lambda: driven.in_page("main", "return document.getElementById('power').getAttribute('aria-checked')") == "true",
                   5, what="the power switch to turn on")
        assert driven.in_page("main", "return document.getElementById('power-label').textContent") == "Actif"
        def flash_on_screen():
            return flash_pixels(desktop.screenshot(), baseline) > 100
        # Two flashes: the second is only looked for once the first has left the screen.
        for number in (1, 2):
            wait_until(flash_on_screen, 10, interval=0.02, what=f"scheduled test-mode flash {number} on screen")
            wait_until(lambda: not flash_on_screen(), 10, interval=0.02, what=f"flash {number} to leave the screen")
        click_on_screen(desktop, driven, "#power")
        wait_until(lambda: driven.in_page("main", "return document.getElementById('power').getAttribute('aria-checked')") == "false",
                   5, what="the power switch to turn off")

    def test_quick_toggles_of_launch_at_login_end_with_the_entry_as_the_switch_shows(self, desktop, driven):
        entry = Path(desktop.env["XDG_CONFIG_HOME"]) / "autostart" / "Velumetra.desktop"
        entry.unlink(missing_ok=True)
        driven.switch_to("main")
        # on/off/on/off, then odd runs that end on, then back off, many times over.
        for round_number, clicks in enumerate([4, 3, 5, 4, 2, 1, 1] * 6):
            outcome = driven.execute_async(QUICK_TOGGLES, clicks)
            assert "error" not in outcome, outcome
            shown_on = outcome["shown"] == "true"
            assert entry.exists() == shown_on, (round_number, clicks, outcome)
            assert outcome["enabled"] == shown_on, (round_number, clicks, outcome)


def test_an_added_message_is_there_after_a_restart(desktop):
    with desktop.driven_app() as first:
        wait_until(lambda: first.in_page("main", "return document.querySelectorAll('#msg-list li.msg').length") == 7)
        first.in_page("main", "document.getElementById('add-msg').click()")
        # The new entry shows, in edit, once it is kept.
        wait_until(lambda: first.in_page("main", "return !!document.querySelector('#msg-list li.editing input.msg-edit')"),
                   what="the new entry's edit field")
        first.in_page("main", """
const field = document.querySelector('#msg-list li.editing input.msg-edit');
field.value = '  Je garde ce message  ';
field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
""")
        wait_until(lambda: "Je garde ce message" in first.in_page("main", "return document.getElementById('msg-list').textContent"))
    with desktop.driven_app() as second:
        texts = wait_until(lambda: second.in_page("main", """
return [...document.querySelectorAll('#msg-list .msg-text')].map((e) => e.textContent)"""), what="the list")
        assert texts[-1] == "Je garde ce message"
        assert len(texts) == 8


def test_launch_at_login_switch_follows_and_changes_the_entry(desktop):
    entry = Path(desktop.env["XDG_CONFIG_HOME"]) / "autostart" / "Velumetra.desktop"
    entry.unlink(missing_ok=True)

    def switch_state(session):
        return session.in_page("main", "return document.getElementById('autostart').getAttribute('aria-checked')")

    with desktop.driven_app() as session:
        assert wait_until(lambda: switch_state(session) == "false", 5)
        session.in_page("main", "document.getElementById('autostart').click()")
        wait_until(entry.exists, 5, what="the autostart entry")
        assert "Exec=" in entry.read_text()
    with desktop.driven_app() as session:
        wait_until(lambda: switch_state(session) == "true", 10, what="the switch to show the entry")
        session.in_page("main", "document.getElementById('autostart').click()")
        wait_until(lambda: not entry.exists(), 5, what="the entry to be removed")
