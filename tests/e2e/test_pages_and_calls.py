"""The real program's pages: served from the embedded table, and the command
channel answering every call, refusing what the grant does not allow."""

import hashlib
import http.server
import os
import re
import threading
from pathlib import Path

import pytest

from harness import wait_until

PAGES = Path(os.environ.get("VELUMETRA_BUILD_DIR", "build/test")) / "pages"

# Resolves with {ok, value} or {ok: false, error}; never leaves a call unanswered.
CALL = """
const [command, args, done] = arguments;
window.__VELUMETRA__.invoke(command, args).then(
  (value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error.message) }));
"""

RAW_POST = """
const [message, done] = arguments;
window.webkit.messageHandlers.velumetra.postMessage(message).then(
  (value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error.message || error) }));
"""


def call(driven, label, command, args=None):
    driven.switch_to(label)
    return driven.execute_async(CALL, command, args if args is not None else {})


def built_files():
    return sorted("/" + str(path.relative_to(PAGES)) for path in PAGES.rglob("*") if path.is_file())


def test_serves_every_built_file_byte_for_byte(driven):
    driven.switch_to("main")
    fetched = driven.execute_async("""
const [paths, done] = arguments;
Promise.all(paths.map(async (path) => {
  const response = await fetch(path);
  const digest = await crypto.subtle.digest('SHA-256', await response.arrayBuffer());
  const hex = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  return [path, response.status, response.headers.get('content-type'), hex];
})).then(done, (e) => done(String(e)));
""", built_files())
    assert isinstance(fetched, list), fetched
    types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2"}
    for path, status, content_type, digest in fetched:
        assert status == 200, path
        assert content_type == types[Path(path).suffix], path
        assert digest == hashlib.sha256((PAGES / path[1:]).read_bytes()).hexdigest(), path


def test_unknown_paths_fall_back_to_the_control_page(driven):
    driven.switch_to("overlay")
    texts = driven.execute_async("""
const done = arguments[0];
Promise.all(['/no/such/page', '/overlay', '/'].map((p) => fetch(p).then((r) => r.text()))).then(done);
""")
    index = (PAGES / "index.html").read_text()
    assert texts == [index, (PAGES / "overlay.html").read_text(), index]


def test_pages_are_secure_contexts_with_lasting_storage(driven):
    driven.switch_to("main")
    assert driven.execute("return [window.isSecureContext, typeof crypto.randomUUID()]") == [True, "string"]


def test_granted_calls_answer_from_either_window(driven):
    nobody = {"target": "nobody", "event": "e2e-probe"}
    assert call(driven, "main", "event.emit_to", nobody) == {"ok": True, "value": None}
    assert call(driven, "overlay", "event.emit_to", nobody) == {"ok": True, "value": None}
    assert call(driven, "main", "launch_at_login.is_enabled")["ok"]


@pytest.mark.parametrize("command, args, error", [
    ("window.hide", {}, "not allowed"),
    ("window.set_position", {"x": 1, "y": 1}, "not allowed"),
    ("fs.read_file", {"path": "/etc/passwd"}, "not allowed"),
    ("opener.open_url", {"url": "file:///etc/passwd"}, "address is not allowed"),
    ("opener.open_url", {}, "missing argument `url`"),
    # Not offered by this shell: refused by the grant, as anything else it does not hold.
    ("tray.new", {}, "operation `tray.new` is not allowed"),
    ("opener.reveal_item_in_dir", {"path": "/etc"}, "operation `opener.reveal_item_in_dir` is not allowed"),
    # Offered once, called by no page: gone with the grant.
    ("app.version", {}, "operation `app.version` is not allowed"),
    ("event.emit", {"event": "vel-start"}, "operation `event.emit` is not allowed"),
    ("event.emit_to", {"target": "overlay"}, "missing argument `event`"),
    ("event.emit_to", {"target": 3, "event": "vel-start"}, "wrong type"),
    ("event.listen", {"event": "bad name", "callback": 1}, "invalid event name"),
])
def test_refused_calls_get_an_error_and_run_nothing(driven, command, args, error):
    answer = call(driven, "main", command, args)
    assert answer["ok"] is False and error in answer["error"], answer


@pytest.mark.parametrize("message, error", [
    ("not json at all", "not valid JSON"),
    ('{"token":"forged","command":"app.name"}', "own pages"),
    ('{"command":"app.name"}', "own pages"),
    (42, "JSON text"),
])
def test_malformed_or_forged_messages_are_refused(driven, message, error):
    driven.switch_to("main")
    answer = driven.execute_async(RAW_POST, message)
    assert answer["ok"] is False and error in answer["error"], answer


def test_oversized_payloads_are_refused_and_the_program_goes_on(driven):
    driven.switch_to("main")
    # Made in the page: 70 MiB would be slow to send through WebDriver.
    answer = driven.execute_async("""
const done = arguments[0];
window.__VELUMETRA__.invoke('event.emit_to', { target: 'main', event: 'big', payload: 'x'.repeat(70 * 2 ** 20) }).then(
  (value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error.message) }));
""")
    assert answer["ok"] is False and "larger than" in answer["error"]
    assert call(driven, "main", "launch_at_login.is_enabled")["ok"]


def test_a_frame_gets_no_bridge_even_from_our_own_origin(driven):
    driven.switch_to("main")
    seen = driven.execute_async("""
const done = arguments[0];
const frame = document.createElement('iframe');
frame.src = '/overlay.html';
frame.onload = () => {
  const bridged = typeof frame.contentWindow.__VELUMETRA__;
  const handler = frame.contentWindow.webkit.messageHandlers.velumetra;
  handler.postMessage(JSON.stringify({ command: 'app.name' })).then(
    () => { frame.remove(); done([bridged, 'answered']); },
    (e) => { frame.remove(); done([bridged, String(e.message || e)]); });
};
document.body.appendChild(frame);
""")
    assert seen[0] == "undefined"
    assert "own pages" in seen[1]


LISTEN_TO_PROBE = """
window.__seen = [];
const id = window.__VELUMETRA__.callback((record) => window.__seen.push(record));
return window.__VELUMETRA__.invoke('event.listen', { event: 'e2e-probe', callback: id });
"""


def test_events_reach_listeners_of_the_addressed_window_only(driven):
    for label in ("overlay", "main"):
        driven.in_page(label, LISTEN_TO_PROBE)
    payload = {"text": "<b>«\u00a0x\u00a0»</b>", "list": [1, 2.5, None, True], "quote": "'\"`${x}`"}
    assert call(driven, "main", "event.emit_to", {"target": "overlay", "event": "e2e-probe", "payload": payload})["ok"]
    seen = wait_until(lambda: driven.in_page("overlay", "return window.__seen"), 5, what="the event in the overlay")
    assert len(seen) == 1 and seen[0]["event"] == "e2e-probe" and seen[0]["payload"] == payload
    # Events are delivered in the order they are emitted: once the one addressed to the control
    # window has arrived there, the overlay's would have too.
    barrier = {"barrier": True}
    assert call(driven, "main", "event.emit_to", {"target": "main", "event": "e2e-probe", "payload": barrier})["ok"]
    seen = wait_until(lambda: driven.in_page("main", "return window.__seen"), 5, what="the event sent after it")
    assert [record["payload"] for record in seen] == [barrier]


def refusals(driven, address):
    """How many times the program has said it kept the control window from going to the address."""
    return driven.desktop.driven_output().count(f"main window: stayed on its page instead of going to {address}\n")


@pytest.mark.parametrize("address, judged_by_us", [
    ("file:///etc/hostname", False),  # the engine itself never lets our scheme reach local files
    ("https://example.org/", True),
    ("data:text/html,x", True),
])
def test_the_windows_never_leave_our_pages(driven, address, judged_by_us):
    driven.switch_to("main")
    # A second navigation, refused by us, follows the first: navigations are judged in order, so
    # once it is refused the first has been judged too, whoever judged it.
    barrier = "data:text/html,after"
    before = refusals(driven, address), refusals(driven, barrier)
    driven.execute("""
const [address, barrier] = arguments;
window.__stillHere = true;
location.href = address;
setTimeout(() => { location.href = barrier; }, 0);
""", address, barrier)
    wait_until(lambda: refusals(driven, barrier) > before[1], 10, what="the later navigation refused")
    assert refusals(driven, address) == before[0] + (1 if judged_by_us else 0)
    assert driven.execute("return [location.href, window.__stillHere === true]") == [
        "velumetra://app/index.html", True]


def test_text_that_would_change_on_the_way_in_is_refused_with_its_reason(driven):
    # Built in the page: a lone surrogate would not survive the trip through WebDriver.
    driven.switch_to("main")
    answers = driven.execute_async("""
const done = arguments[0];
const post = (message) => window.webkit.messageHandlers.velumetra.postMessage(message)
  .then(() => 'answered', (e) => String(e.message || e));
Promise.all([
  post('{"command":"app.name"}' + String.fromCharCode(0) + ' and more'),
  post('{"command":"app.name","args":{"a":"' + String.fromCharCode(0xD800) + '"}}'),
]).then(done);
""")
    assert "NUL" in answers[0], answers
    assert "unpaired surrogate" in answers[1], answers


def test_page_script_cannot_read_the_token_by_replacing_what_the_bridge_uses(driven):
    driven.switch_to("main")
    result = driven.execute_async("""
const done = arguments[0];
const handler = window.webkit.messageHandlers.velumetra;
const original = { stringify: JSON.stringify, post: handler.postMessage };
const seen = [];
let busy = false;
const keep = (value) => {
  if (busy) return;
  busy = true;
  try { seen.push(typeof value === 'string' ? value : String(original.stringify(value))); }
  catch (error) { seen.push(String(error)); }
  busy = false;
};
JSON.stringify = function (...args) { keep(args[0]); return original.stringify.apply(this, args); };
handler.postMessage = function (message) { keep(message); return original.post.call(this, message); };
Object.prototype.toJSON = function () { keep(this); delete Object.prototype.toJSON; return this; };
String.prototype.toJSON = function () { keep(String(this)); return String(this); };
const restore = () => {
  JSON.stringify = original.stringify;
  delete handler.postMessage;
  delete Object.prototype.toJSON;
  delete String.prototype.toJSON;
};
window.__VELUMETRA__.invoke('event.emit_to', { target: 'nobody', event: 'e2e-probe', payload: { nested: 'x' } }).then(
  (answer) => { restore(); done({ ok: true, answer, seen }); },
  (error) => { restore(); done({ ok: false, answer: String(error.message), seen }); });
""")
    assert result["ok"], result
    leaked = [text for text in result["seen"] if re.search(r"[0-9a-f]{32}", text)]
    assert not leaked, leaked


class _Recorder(http.server.BaseHTTPRequestHandler):
    requests: list[str] = []

    def do_GET(self):  # noqa: N802 (the standard library's name)
        _Recorder.requests.append(self.path)
        self.send_response(200)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(b"reached")

    def log_message(self, *args):
        pass


@pytest.fixture
def loopback_server():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Recorder)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    _Recorder.requests = []
    yield f"http://127.0.0.1:{server.server_address[1]}/", _Recorder.requests
    server.shutdown()
    server.server_close()


@pytest.mark.parametrize("label", ["main", "overlay"])
def test_pages_run_no_inline_script_and_reach_no_other_server(driven, loopback_server, label):
    url, requests = loopback_server
    driven.switch_to(label)
    # An inline script runs as it is inserted, if at all; the fetch settles either way.
    result = driven.execute_async("""
const [url, done] = arguments;
window.__inlineRan = false;
const script = document.createElement('script');
script.textContent = 'window.__inlineRan = true;';
document.body.appendChild(script);
fetch(url + 'from-the-page').then(
  (response) => done({ inline: window.__inlineRan, fetched: response.status }),
  (error) => done({ inline: window.__inlineRan, fetched: String(error) }));
""", url)
    assert result["inline"] is False, result
    assert result["fetched"] != 200, result
    assert requests == [], requests
    # Our own files still load under the policy.
    assert driven.execute_async("fetch('/index.html').then((r) => arguments[0](r.status))") == 200
