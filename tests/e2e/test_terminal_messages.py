"""What the real program writes on the terminal: its help and its refusals in the user's language
(French under a French locale, English otherwise), its own lines on standard error likewise, and
the pages' console lines on standard error only when VELUMETRA_PAGE_CONSOLE=1 asks for them."""

import os
import subprocess
import tempfile

import pytest

from harness import BINARY, LEAK_SUPPRESSIONS, Desktop, wait_until

NBSP = "\u00a0"
FRENCH = "fr_FR.UTF-8"


def run_alone(locale: str, *arguments) -> subprocess.CompletedProcess:
    """The program with no display and no bus to find a running one on, under `locale`."""
    with tempfile.TemporaryDirectory(prefix="velumetra-terminal-") as home:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "XDG_RUNTIME_DIR": home,
               "LANG": locale, "ASAN_OPTIONS": "detect_leaks=1",
               "LSAN_OPTIONS": f"suppressions={LEAK_SUPPRESSIONS}:print_suppressions=0"}
        return subprocess.run([BINARY, *arguments], env=env, capture_output=True, text=True, timeout=60)


# (locale, argument, status, the stream it writes to, what it must say, what it must not).
ANSWERS = [
    (FRENCH, "--help", 0, "stdout",
     ["Velumetra — messages subliminaux", f"Utilisation{NBSP}: velumetra [--pause | --resume | --toggle | --test | --version | --help]",
      "couvre l'écran principal, ou tous les écrans", "--toggle                   arrête les messages",
      "copie les lignes de console des pages sur la sortie\n                             d'erreur standard"],
     ["Usage:", "primary screen", "standard output"]),
    ("C", "--help", 0, "stdout",
     ["Velumetra — messages subliminaux", "Usage: velumetra [--pause | --resume | --toggle | --test | --version | --help]",
      "overlay that covers the primary screen, or every screen",
      "VELUMETRA_PAGE_CONSOLE=1   copies the pages' console lines to standard error"],
     ["over the primary screen", "standard output", "Utilisation"]),
    (FRENCH, "--bogus", 2, "stderr",
     [f"velumetra{NBSP}: option inconnue --bogus\nUtilisation{NBSP}: velumetra [--pause | --resume | --toggle | --test | --version | --help]\n"],
     ["unknown option"]),
    ("C", "--bogus", 2, "stderr",
     ["velumetra: unknown option --bogus\nUsage: velumetra [--pause | --resume | --toggle | --test | --version | --help]\n"], ["option inconnue"]),
]


@pytest.mark.parametrize("locale, argument, status, stream, said, unsaid", ANSWERS,
                         ids=[f"{case[1]}-{case[0]}" for case in ANSWERS])
def test_help_and_refusals_speak_the_locales_language(locale, argument, status, stream, said, unsaid):
    result = run_alone(locale, argument)
    assert result.returncode == status, result.stderr
    text, other = (result.stdout, result.stderr) if stream == "stdout" else (result.stderr, result.stdout)
    assert other == ""
    for words in said:
        assert words in text, text
    for words in unsaid:
        assert words not in text, text


NO_HOST = {
    "C": "[velumetra] no tray host on the session bus; the tray icon will appear when one starts\n",
    FRENCH: f"[velumetra] aucun hôte de zone de notification sur le bus de session{NBSP}; "
            "l'icône apparaîtra dès qu'un hôte démarrera\n",
}


@pytest.fixture(scope="module")
def desktop():
    with Desktop() as running:
        yield running


@pytest.mark.parametrize("locale", sorted(NO_HOST))
def test_its_lines_on_standard_error_speak_the_locales_language(desktop, locale):
    app = desktop.start_app(extra_env={"LANG": locale})
    try:
        wait_until(lambda: NO_HOST[locale] in app.stderr(), 20, what="the no-host line")
    finally:
        app.stop()


CONTROL_READY = "[velumetra] control ready · backend online"
BARRIER = "[velumetra-test] the last console line"
LATE_WARNING = "was preloaded using link preload but not used"
# The web engine warns of an unused preload a few seconds after a page's load event: resolves
# once the page's load lies further back than that.
PAST_LATE_WARNINGS = """
const done = arguments[arguments.length - 1];
const loaded = () => performance.timing.loadEventEnd > 0 && Date.now() - performance.timing.loadEventEnd > 5000;
const wait = () => (loaded() ? done(true) : setTimeout(wait, 100));
wait();
"""


def refused_barrier(driven):
    """The control page logs a line, then tries to leave for another address, which the program
    refuses and says on standard error: the page's process has written its console line by then."""
    address = "https://example.org/after-the-console-line"
    driven.in_page("main", "console.log(arguments[0]); location.href = arguments[1];", BARRIER, address)
    wait_until(lambda: f"stayed on its page instead of going to {address}" in driven.desktop.driven_output(),
               20, what="the refused navigation said")


@pytest.mark.parametrize("value, copied", [(None, False), ("", False), ("0", False), ("1", True)],
                         ids=["unset", "empty", "0", "1"])
def test_page_console_lines_reach_standard_error_only_when_asked(desktop, value, copied):
    extra = {} if value is None else {"VELUMETRA_PAGE_CONSOLE": value}
    with desktop.ready_app(extra_env=extra, painted=False) as driven:
        if copied:
            for label in ("overlay", "main"):
                driven.switch_to(label)
                driven.execute_async(PAST_LATE_WARNINGS)
        refused_barrier(driven)
        errors = desktop.driven_output()
        assert (CONTROL_READY in errors, BARRIER in errors) == (copied, copied), errors
        assert LATE_WARNING not in errors, errors
    assert CONTROL_READY not in (desktop.root / "driver.out").read_text(errors="replace")
