"""« Plage horaire » in the real program: with the switch on and a range that leaves out the
present time, the schedule runs on but every flash is skipped (the page's own `flash-paused`
events say why); a range around the present time lets them through with no new order, and
« Tester » flashes outside the range. Each phase waits for what the schedule did, not for a time."""

from harness import Desktop
from held_flashes import counted_with
from screen_probe import RECORD_FLASH_STARTS

RECORD_SKIPS = """
window.__skipped = [];
document.getElementById('flash').addEventListener('flash-paused',
  (event) => window.__skipped.push(event.detail && event.detail.reason));
"""
SKIPPED = "return window.__skipped.filter((reason) => reason === 'active-hours').length"

# Fills a field as typing would, then leaves it.
SET_FIELD = """
const [id, value] = arguments;
const field = document.getElementById(id);
field.value = value;
field.dispatchEvent(new Event('input', { bubbles: true }));
field.dispatchEvent(new Event('change', { bubbles: true }));
"""

# The overlay page's local time, in minutes since midnight: the clock the rule reads.
NOW_MINUTES = "const now = new Date(); return now.getHours() * 60 + now.getMinutes();"


def clock_time(minutes):
    minutes %= 24 * 60
    return f"{minutes // 60:02d}:{minutes % 60:02d}"


counts, wait_counts = counted_with(SKIPPED)


def set_range(driven, start, end):
    driven.in_page("main", SET_FIELD, "active-from", start)
    driven.in_page("main", SET_FIELD, "active-until", end)
    published = driven.in_page("main", "return [document.getElementById('active-from').value,"
                                       " document.getElementById('active-until').value]")
    assert published == [start, end]


def test_flashes_outside_the_range_are_skipped_and_come_back_inside_it():
    with Desktop() as desktop, desktop.ready_app(painted=False) as driven:
        driven.in_page("overlay", RECORD_FLASH_STARTS)
        driven.in_page("overlay", RECORD_SKIPS)
        now = driven.in_page("overlay", NOW_MINUTES)
        # Two to three hours from now: the present time is far outside, whatever the minute.
        set_range(driven, clock_time(now + 120), clock_time(now + 180))
        driven.in_page("main", "document.getElementById('active-hours').click()")
        driven.in_page("main", SET_FIELD, "min-interval", "1")
        driven.in_page("main", SET_FIELD, "max-interval", "1")
        driven.in_page("main", "document.getElementById('power').click()")

        first = wait_counts(driven, "a flash skipped outside the range", skipped=1)
        later = wait_counts(driven, "three more skipped", skipped=3, since=first)
        assert later[0] == first[0] == 0, f"flashes shown outside the range: {later}"

        # « Tester » is the user asking: it flashes whatever the hour.
        driven.in_page("main", "document.getElementById('test-now').click()")
        tested = wait_counts(driven, "the test flash", flashes=1, since=later)

        # A range around the present time (an hour either side): flashing comes back by itself.
        set_range(driven, clock_time(now - 60), clock_time(now + 60))
        inside = counts(driven)
        back = wait_counts(driven, "flashes inside the range", flashes=3, since=inside)
        assert back[0] > tested[0]

        # The switch off: the range no longer matters.
        set_range(driven, clock_time(now + 120), clock_time(now + 180))
        driven.in_page("main", "document.getElementById('active-hours').click()")
        off = counts(driven)
        after = wait_counts(driven, "flashes with the switch off", flashes=3, since=off)
        assert after[1] <= off[1] + 1, f"flashes skipped with the switch off: {off} then {after}"
