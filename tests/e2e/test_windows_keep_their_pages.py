"""Each window of the real program shows only its own page: page script cannot
navigate it elsewhere, not even to another of our pages or to about:blank,
while a reload of its own page and about:blank inside a frame still work."""

import pytest

from harness import wait_until

OWN_PAGE = {"main": "velumetra://app/index.html", "overlay": "velumetra://app/overlay.html"}

# Asks for the navigation, then makes a call through the native side, which sees it after the
# navigation's policy decision.
NAVIGATE_THEN_ASK = """
const [address, done] = arguments;
window.__stillHere = true;
location.href = address;
window.__VELUMETRA__.invoke('event.emit_to', { target: 'nobody', event: 'e2e-probe' }).then(() => done(true));
"""

# Asked afterwards, in calls of their own: a navigation let through has replaced the document by
# then (a page without the bridge fails this script).
STILL_HERE = """
const done = arguments[0];
window.__VELUMETRA__.invoke('event.emit_to', { target: 'nobody', event: 'e2e-probe' })
  .then(() => window.__VELUMETRA__.invoke('event.emit_to', { target: 'nobody', event: 'e2e-probe' }))
  .then(() => done([location.href, window.__stillHere === true]));
"""

# A frame showing one of our pages, then sent to about:blank.
BLANK_FRAME = """
const done = arguments[0];
const frame = document.createElement('iframe');
const seen = [];
frame.addEventListener('load', () => {
  seen.push(frame.contentWindow.location.href);
  if (seen.length === 1) {
    frame.src = 'about:blank';
  } else {
    frame.remove();
    done(seen);
  }
});
frame.src = '/overlay.html';
document.body.appendChild(frame);
"""


@pytest.mark.parametrize("label, address", [
    ("main", "about:blank"),
    ("main", "/overlay.html"),
    ("main", "velumetra://app/no/such/page"),
    ("overlay", "about:blank"),
    ("overlay", "/index.html"),
    ("overlay", "/"),
])
def test_page_script_cannot_take_a_window_to_another_page(driven, label, address):
    driven.switch_to(label)
    assert driven.execute_async(NAVIGATE_THEN_ASK, address)
    assert driven.execute_async(STILL_HERE) == [OWN_PAGE[label], True]


@pytest.mark.parametrize("label", OWN_PAGE)
def test_a_window_reloads_its_own_page(driven, label):
    driven.in_page(label, "window.__beforeReload = true; location.reload()")

    def reloaded():
        try:
            return driven.in_page(label, "return [location.href, window.__beforeReload === undefined, document.readyState]")
        except RuntimeError:  # between documents
            return None
    wait_until(lambda: (reloaded() or [None, False, ""])[1:] == [True, "complete"], 20, what="the reloaded page")
    assert reloaded()[0] == OWN_PAGE[label]


def test_a_frame_may_show_about_blank(driven):
    driven.switch_to("main")
    assert driven.execute_async(BLANK_FRAME) == ["velumetra://app/overlay.html", "about:blank"]
