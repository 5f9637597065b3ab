"""Settings kept between runs of the real program: every setting is changed, the
program quits and starts again, and the controls and the first flash (resumed,
or « Tester » with nothing touched) use them; a damaged stored member alone goes
back to its initial value; launch at login still comes from the system."""

import json
from pathlib import Path

import pytest

from harness import Desktop, wait_until
from kept_files import data_folder, keep_settings, kept_settings

# Every setting of the view but launch at login, as a user changes it: each number typed, each
# colour chosen, each cell and switch clicked.
CHANGE_EVERY_SETTING = """
const [resume] = arguments;
const type = (id, text) => {
  const field = document.getElementById(id);
  field.focus();
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.blur();
};
document.getElementById('to-settings').click();
type('min-interval', '1,5');
type('max-interval', '2');
type('duration', '40');
type('font-size', '60');
type('color', '#ff8800');
type('outline', '#0a0b0c');
for (const cell of [0, 1, 4]) document.querySelectorAll('#pos-grid label')[cell].click();
document.getElementById('test-mode').click();
document.getElementById('pause-full-screen').click();
if (resume) document.getElementById('resume-at-launch').click();
document.getElementById('to-messages').click();
"""

CONTROLS = """
const text = (id) => document.getElementById(id).value;
const on = (id) => document.getElementById(id).getAttribute('aria-checked');
return {
  minInterval: text('min-interval'), maxInterval: text('max-interval'), duration: text('duration'),
  fontSize: text('font-size'), color: text('color'), outline: text('outline'),
  positions: [...document.querySelectorAll('#pos-grid input[data-pos]')].map((box) => box.checked),
  testMode: on('test-mode'), pauseInFullScreen: on('pause-full-screen'),
  resumeAtLaunch: on('resume-at-launch'), autostart: on('autostart'), power: on('power'),
  powerLabel: document.getElementById('power-label').textContent,
};
"""

CHANGED = {
    "minInterval": "1,5", "maxInterval": "2", "duration": "40", "fontSize": "60",
    "color": "#ff8800", "outline": "#0a0b0c", "positions": [False, True, True, True, True, True],
    "testMode": "true", "pauseInFullScreen": "false",
}

# Every flash the overlay shows from now on, and the one it shows now, if any.
WATCH_FLASHES = """
window.__flashes = [];
const flash = document.getElementById('flash');
const note = () => {
  if (getComputedStyle(flash).opacity !== '1') return;
  const style = getComputedStyle(flash);
  const box = flash.getBoundingClientRect();
  window.__flashes.push({ text: flash.textContent, size: style.fontSize, color: style.color,
                          outline: style.getPropertyValue('-webkit-text-stroke-color'),
                          centre: [(box.left + box.right) / 2 / innerWidth, (box.top + box.bottom) / 2 / innerHeight] });
};
new MutationObserver(note).observe(flash, { attributes: true, childList: true, characterData: true });
note();
"""

KEPT_LOOK = {"size": "60px", "color": "rgb(255, 136, 0)", "outline": "rgb(10, 11, 12)"}
ACTIVE_TEXTS = {"Je suis en excellente santé", "Je rééquilibre mon énergie intérieure",
                "Je clarifie ma mission de vie", "Chaque jour, je vais de mieux en mieux",
                "Les pensées positives prennent la première place"}


def list_drawn(driven):
    try:
        return driven.in_page("main", "return document.querySelectorAll('#msg-list li.msg').length")
    except RuntimeError:  # between documents
        return 0


def stored_settings(desktop):
    return kept_settings(desktop)


def controls(driven):
    return driven.in_page("main", CONTROLS)


def flashes(driven):
    return driven.in_page("overlay", "return window.__flashes")


def assert_kept_look(flash):
    assert {key: flash[key] for key in KEPT_LOOK} == KEPT_LOOK, flash
    assert flash["text"] in ACTIVE_TEXTS, flash
    # Cells 1, 2, 3, 4 and 5 are on, cell 0 (upper left) off.
    across, down = flash["centre"]
    assert not (across < 0.35 and down < 0.5), f"a flash at the cell switched off: {flash}"


@pytest.fixture
def fresh():
    """A desktop of its own, whose empty home holds nothing the program stored, nor any autostart
    entry: cheaper than a start of the program to clear them."""
    with Desktop() as desktop:
        yield desktop


def quit_with_every_setting_changed(desktop, resume):
    with desktop.driven_app() as driven:
        wait_until(lambda: list_drawn(driven), 20, what="the message list")
        driven.in_page("main", CHANGE_EVERY_SETTING, resume)
        driven.in_page("main", "document.getElementById('autostart').click()")
        driven.in_page("main", "document.getElementById('power').click()")
        wait_until(lambda: (stored_settings(desktop) or {}).get("running") is True, 5,
                   what="the settings stored with the flashing on")
        entry = Path(desktop.env["XDG_CONFIG_HOME"]) / "autostart" / "Velumetra.desktop"
        wait_until(entry.exists, 5, what="the autostart entry")
    return entry


@pytest.mark.parametrize("resume", [True, False], ids=["resume on", "resume off"])
def test_every_setting_is_back_and_the_first_flash_uses_them(fresh, resume):
    entry = quit_with_every_setting_changed(fresh, resume)
    # The system, not the page, says whether the program starts at login.
    entry.unlink()

    with fresh.driven_app() as driven:
        wait_until(lambda: list_drawn(driven), 20, what="the message list")
        wait_until(lambda: driven.in_page("overlay", "return document.readyState") == "complete",
                   what="the overlay page")
        driven.in_page("overlay", WATCH_FLASHES)
        shown = controls(driven)
        assert shown == {**CHANGED, "resumeAtLaunch": str(resume).lower(), "autostart": "false",
                         "power": str(resume).lower(), "powerLabel": "Actif" if resume else "En pause"}
        if not resume:
            driven.in_page("main", "document.getElementById('test-now').click()")
        wait_until(lambda: flashes(driven), 20,
                   what="the resumed flashing's first flash" if resume else "the test flash")
        for flash in flashes(driven):
            assert_kept_look(flash)


def test_a_damaged_member_alone_is_back_at_its_initial_value(fresh):
    quit_with_every_setting_changed(fresh, resume=False)
    damaged = {**stored_settings(fresh), "fontSize": "soixante", "color": 7}
    keep_settings(fresh, damaged)

    with fresh.driven_app() as driven:
        wait_until(lambda: list_drawn(driven), 20, what="the message list")
        wait_until(lambda: controls(driven)["autostart"] == "true", 10, what="the system's answer")
        assert controls(driven) == {**CHANGED, "fontSize": "35", "color": "#ffffff",
                                    "resumeAtLaunch": "false", "autostart": "true",
                                    "power": "false", "powerLabel": "En pause"}
        copy = json.loads((data_folder(fresh) / "settings.unreadable.json").read_text(encoding="utf-8"))
        assert copy["settings"] == damaged, "the damaged settings are kept beside the settings"
        wait_until(lambda: stored_settings(fresh)["fontSize"] == 35, 5,
                   what="the settings kept again whole at the first publication")
