"""Link clicks that ask for a new window go to the desktop's default handler,
for mail, telephone and web addresses only."""

from pathlib import Path

import pytest

from harness import ENGINE_SETTINGS, Desktop, wait_until

ENGINE_SETTING_NAMES = tuple(name for name, _, _ in ENGINE_SETTINGS)

CLICK = """
const [href, target, modifiers, cancel] = arguments;
const link = document.createElement('a');
link.href = href;
if (target) link.target = target;
link.textContent = 'link';
if (cancel) link.addEventListener('click', (event) => event.preventDefault());
document.body.appendChild(link);
link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...modifiers }));
link.remove();
"""


@pytest.fixture(scope="module")
def opened_log():
    with Desktop() as desktop:
        log = desktop.root / "opened.txt"
        # The handler notes the engine settings it inherited, then the address it was given.
        handler = desktop.root / "probe-handler.sh"
        handler.write_text("#!/bin/sh\n"
                           f"env | grep -E '^({'|'.join(ENGINE_SETTING_NAMES)})=' >> {log}\n"
                           f"printf '%s\\n' \"$1\" >> {log}\n")
        handler.chmod(0o755)
        applications = Path(desktop.env["XDG_DATA_HOME"]) / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "probe-handler.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Probe\n"
            f"Exec={handler} %u\n"
            "MimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;"
            "x-scheme-handler/tel;x-scheme-handler/file;\n")
        schemes = ["https", "http", "mailto", "tel", "file"]
        (Path(desktop.env["XDG_CONFIG_HOME"]) / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}=probe-handler.desktop\n" for s in schemes))
        with desktop.driven_app() as driven:
            driven.switch_to("main")
            yield driven, log


def opened(log):
    return log.read_text().splitlines() if log.exists() else []


@pytest.mark.parametrize("href, target, modifiers", [
    ("https://example.org/a?b=1#c", "_blank", {}),
    ("http://example.org/plain", None, {"ctrlKey": True}),
    ("mailto:someone@example.org", None, {"shiftKey": True}),
    ("tel:+33123456789", "_blank", {}),
])
def test_qualifying_clicks_reach_the_default_handler(opened_log, href, target, modifiers):
    driven, log = opened_log
    driven.execute(CLICK, href, target, modifiers, False)
    wait_until(lambda: href in opened(log), 10, what=f"{href} to be opened")
    # What the program sets for its own web engine is not handed on to the user's programs.
    assert not [line for line in opened(log) if line.startswith(ENGINE_SETTING_NAMES)]


@pytest.mark.parametrize("href, target, modifiers, cancel", [
    ("file:///etc/hostname", "_blank", {}, False),                  # not an opened scheme
    ("https://example.org/alt", "_blank", {"altKey": True}, False),  # Alt held
    ("https://example.org/meta", "_blank", {"metaKey": True}, False),
    ("https://example.org/cancelled", "_blank", {}, True),          # the page cancelled it
    ("https://example.org/same-window", None, {}, True),            # no new window asked
])
def test_other_clicks_are_left_to_the_web_view(opened_log, href, target, modifiers, cancel):
    driven, log = opened_log
    driven.execute(CLICK, href, target, modifiers, cancel)
    # A click that is opened, made after it, is handled after it: once that one is in the log,
    # the first would have been too.
    barrier = f"https://example.org/after?{href}"
    driven.execute(CLICK, barrier, "_blank", {}, False)
    wait_until(lambda: barrier in opened(log), 10, what="the click made after it to be opened")
    assert href not in opened(log)
    assert driven.execute("return location.href") == "velumetra://app/index.html"
