"""The journal of the real program: what it counts against what the screen probe saw reach the
screen, « Tester » left out; a day that ends while it runs, on a calendar the test sets (a test
program that takes its date from a file); the days past thirty let go; and a damaged journal at
start, which starts again alone while the list and the settings stay as they were."""

import json
import os

import pytest

from harness import Desktop, set_control, wait_until
from kept_files import data_folder, keep_list, keep_settings, kept_settings, kept_texts
from screen_probe import (FLASH_STARTS, RECORD_FLASH_STARTS, ScreenProbe, flash_regions,
                          frame_interval, match_flashes)

SET_DATE_BINARY = os.environ.get("VELUMETRA_SET_DATE_BINARY", "")
JOURNAL_FILE = "shown_flashes.json"
NBSP = "\u00a0"

LINE = "return document.getElementById('journal-line').textContent"
NOTE = "return document.getElementById('journal-note').textContent"
SUMMARY = "return document.getElementById('journal-summary').textContent"
# Each drawn row's id and count as shown.
ROW_COUNTS = """
return [...document.querySelectorAll('#msg-list > li.msg')].map(
  (item) => [item.dataset.id, item.querySelector('.msg-shown')?.textContent ?? null]);
"""
FLASH_SHOWN = "return getComputedStyle(document.getElementById('flash')).opacity === '1'"


def kept_journal(desktop):
    path = data_folder(desktop) / JOURNAL_FILE
    return json.loads(path.read_text(encoding="utf-8")) if path.exists() else None


def kept_days(desktop) -> dict:
    """The kept days: date → [shown, whole]."""
    journal = kept_journal(desktop)
    return {} if journal is None else {date: [shown, whole] for date, shown, whole in journal["days"]}


def kept_messages(desktop) -> dict:
    journal = kept_journal(desktop)
    return {} if journal is None else dict(journal["messages"])


def today_line(shown: int, whole: int) -> str:
    """The line as the messages view writes it, for the counts the tests reach (under 1,000)."""
    plural = lambda count: "s" if count >= 2 else ""
    if shown == 0:
        return f"Aujourd'hui{NBSP}: aucun message montré"
    seen = "aucun vu en entier" if whole == 0 else f"{whole} vu{plural(whole)} en entier"
    return f"Aujourd'hui{NBSP}: {shown} message{plural(shown)} montré{plural(shown)}, {seen}"


def switch_power(driven, on: bool):
    driven.in_page("main", "document.getElementById('power').click()")
    wait_until(lambda: driven.in_page(
        "main", "return document.getElementById('power').getAttribute('aria-checked')") == str(on).lower(),
        what=f"the switch {'on' if on else 'off'}")


def settled_starts(driven, probe=None):
    """Once flashing is off: the flash starts, read again until a second passed with no new one
    (the order to stop takes a moment to reach the overlay)."""
    def still():
        before = driven.in_page("overlay", FLASH_STARTS)
        if probe is not None:
            probe.watch_until((before[-1] if before else 0) + 1000, timeout=30)
        else:
            wait_until(lambda: driven.in_page("overlay", "return Date.now()") > (before[-1] if before else 0) + 1000,
                       30, interval=0.2, what="a second after the last flash")
        after = driven.in_page("overlay", FLASH_STARTS)
        return after if after == before else None
    return wait_until(still, 60, interval=0, what="the flashes to stop")


def flashing_every_third_of_a_second(driven, duration_ms="100"):
    for field, value in (("duration", duration_ms), ("min-interval", "0.3"), ("max-interval", "0.4")):
        set_control(driven, field, value)


def test_the_journal_counts_what_reached_the_screen_and_leaves_tester_out():
    with Desktop() as desktop, desktop.ready_app() as driven:
        frame_ms = frame_interval(driven)
        # Flashes of six frames: each reaches the screen on a busy machine too, so what the probe
        # saw and what the journal counted can be held equal.
        flashing_every_third_of_a_second(driven)
        driven.in_page("overlay", RECORD_FLASH_STARTS)
        with ScreenProbe(desktop, flash_regions()) as probe:
            # « Tester » first: it reaches the screen, and its report reaches the journal before
            # any of the scheduled ones (the journal takes them in turn).
            driven.in_page("main", "document.getElementById('test-now').click()")
            wait_until(lambda: driven.in_page("overlay", FLASH_STARTS), 30, what="the test flash")
            wait_until(lambda: not driven.in_page("overlay", FLASH_SHOWN), 30, what="the test flash hidden")
            probe.wait_for(lambda p: p.shown, timeout=30, what="the test flash on screen")
            tested = len(probe.shown)
            switch_power(driven, True)
            wait_until(lambda: len(driven.in_page("overlay", FLASH_STARTS)) >= 13, 120, interval=0.2,
                       what="twelve scheduled flashes")
            switch_power(driven, False)
            starts = settled_starts(driven, probe)[1:]
        scheduled = probe.shown[tested:]
        flashes = match_flashes(starts, probe)
        judged = [f for f in flashes if f.shown or f.blind_ms < frame_ms]
        assert len(judged) >= 0.8 * len(starts), f"the probe was blind for most flashes: {probe.gaps}"
        assert all(f.shown for f in judged), f"a 100 ms flash that never reached the screen: {flashes}"
        assert len(scheduled) == len(starts), f"runs on the screen {scheduled} for {len(starts)} flashes"

        date = wait_until(lambda: next((d for d, (shown, _) in kept_days(desktop).items()
                                        if shown >= len(starts)), None),
                          30, interval=0.2, what="the flashes counted")
        shown, whole = kept_days(desktop)[date]
        assert shown == len(starts), f"{shown} counted for {len(starts)} scheduled flashes and one test flash"
        assert 0 < whole <= shown
        # Each counted flash is its message's: the counts of the messages add up to the day's.
        messages = kept_messages(desktop)
        assert sum(messages.values()) == shown, messages
        assert set(messages) <= {entry_id for entry_id, _ in driven.in_page("main", ROW_COUNTS)}

        # The window says what is kept: today's line, each row, the summary of the thirty days.
        wait_until(lambda: driven.in_page("main", LINE) == today_line(shown, whole), 10,
                   what=f"the line to say {today_line(shown, whole)}")
        for entry_id, count in driven.in_page("main", ROW_COUNTS):
            expected = f"{messages[entry_id]}×" if entry_id in messages else ""
            assert count == expected, (entry_id, count, messages)
        summary = driven.in_page("main", SUMMARY)
        assert summary.startswith(f"Sur 30 jours{NBSP}: {shown} messages montrés, {whole} vu"), summary


@pytest.fixture
def dated(tmp_path):
    """A desktop and the file the test program takes its date from."""
    date_file = tmp_path / "date"
    with Desktop() as desktop:
        yield desktop, date_file


def wait_day(desktop, date, least=1):
    return wait_until(lambda: kept_days(desktop).get(date, [0, 0])[0] >= least or None, 60,
                      interval=0.2, what=f"{least} flashes counted on {date}")


@pytest.mark.skipif(not SET_DATE_BINARY, reason="the test program with a settable date is not built")
def test_a_day_that_ends_while_the_program_runs_starts_from_zero_and_old_days_go(dated):
    desktop, date_file = dated
    date_file.write_text("2025-03-14\n")
    env = {"VELUMETRA_TEST_DATE_FILE": str(date_file)}
    with desktop.ready_app(extra_env=env, binary=SET_DATE_BINARY) as driven:
        flashing_every_third_of_a_second(driven, "30")
        driven.in_page("overlay", RECORD_FLASH_STARTS)
        switch_power(driven, True)
        wait_day(desktop, "2025-03-14", 2)
        # Midnight.
        date_file.write_text("2025-03-15\n")
        wait_day(desktop, "2025-03-15", 2)
        switch_power(driven, False)
        starts = settled_starts(driven)
        wait_until(lambda: sum(shown for shown, _ in kept_days(desktop).values()) == len(starts), 30,
                   interval=0.2, what=f"{len(starts)} flashes counted")
        days = kept_days(desktop)
        assert set(days) == {"2025-03-14", "2025-03-15"}, days
        # The window follows the day of the last flash counted, read anew.
        shown, whole = days["2025-03-15"]
        wait_until(lambda: driven.in_page("main", LINE) == today_line(shown, whole), 10,
                   what=f"the line to say {today_line(shown, whole)}")

        # Thirty days on, the first day is let go and the second kept (today and the 29 before).
        date_file.write_text("2025-04-13\n")
        switch_power(driven, True)
        wait_day(desktop, "2025-04-13")
        switch_power(driven, False)
        assert "2025-03-14" not in kept_days(desktop)
        assert kept_days(desktop)["2025-03-15"] == [shown, whole]


DAMAGED = '{"format": 1, "days": [["2025-03-14", 12'


def test_a_damaged_journal_starts_again_alone():
    with Desktop() as desktop:
        entries = [["a", "Je respire", True], ["b", "Je souris", False]]
        keep_list(desktop, entries)
        keep_settings(desktop, {"fontSize": 40})
        (data_folder(desktop) / JOURNAL_FILE).write_text(DAMAGED, encoding="utf-8")
        with desktop.ready_app() as driven:
            wait_until(lambda: driven.in_page("main", NOTE), 30, what="the journal's note")
            assert driven.in_page("main", NOTE) == (
                f"Le journal des messages montrés n'a pas pu être relu{NBSP}: "
                "il a été mis de côté et recommence à zéro.")
            assert driven.in_page("main", LINE) == today_line(0, 0)
            assert (data_folder(desktop) / "shown_flashes.unreadable.json").read_text(encoding="utf-8") == DAMAGED
            # The list and the settings are as they were kept, in the window and on disk.
            assert [item[0] for item in driven.in_page("main", ROW_COUNTS)] == ["a", "b"]
            assert kept_texts(desktop) == [["Je respire", True], ["Je souris", False]]
            # It counts again from zero, into a journal of its own.
            flashing_every_third_of_a_second(driven, "30")
            switch_power(driven, True)
            wait_until(lambda: sum(s for s, _ in kept_days(desktop).values()) >= 1 or None, 60,
                       interval=0.2, what="a flash counted")
            switch_power(driven, False)
            assert set(kept_messages(desktop)) == {"a"}, "the one active message"
        assert kept_texts(desktop) == [["Je respire", True], ["Je souris", False]]
        assert kept_settings(desktop)["fontSize"] == 40
