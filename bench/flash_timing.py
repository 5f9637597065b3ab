#!/usr/bin/python3
"""How long a 12 ms flash really stays on screen, in display frames.

Runs the real program (under the end-to-end harness's private desktop), turns
the flashing on with a 12 ms duration and short pauses, and records in the
overlay page, from the frame clock, when each flash was shown and the frame at
which it was hidden. As a peer in the same run, the same element is then
flashed by a naive hide on a 12 ms timer. Prints frames visible per flash and
the distribution of visible time for both, and their ratio.

    bench/flash_timing.py [--flashes 200] [--binary build/release/shell/velumetra]
"""

import argparse
import json
import statistics
import sys
import time
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests/e2e"))
import harness  # noqa: E402

RECORDER = """
const flash = document.getElementById('flash');
const record = { frames: [], shows: [], hides: [] };
window.__flashRecord = record;
const tick = (t) => { record.frames.push(t); requestAnimationFrame(tick); };
requestAnimationFrame(tick);
new MutationObserver(() => {
  const now = performance.now();
  const visible = flash.style.opacity === '1';
  (visible ? record.shows : record.hides).push(now);
}).observe(flash, { attributes: true, attributeFilter: ['style'] });
"""

# The peer: show, then hide with a 12 ms timer, on its own element.
PEER = """
const [count, done] = arguments;
const element = document.createElement('div');
element.textContent = 'peer';
Object.assign(element.style, { position: 'fixed', left: '10px', top: '10px', opacity: '0' });
document.body.appendChild(element);
const record = { frames: [], shows: [], hides: [] };
const tick = (t) => { record.frames.push(t); requestAnimationFrame(tick); };
requestAnimationFrame(tick);
let left = count;
function once() {
  element.style.opacity = '1';
  record.shows.push(performance.now());
  setTimeout(() => {
    element.style.opacity = '0';
    record.hides.push(performance.now());
    if (--left > 0) setTimeout(once, 150 + Math.random() * 100);
    else setTimeout(() => done(record), 100);
  }, 12);
}
once();
"""


def analyse(record, hidden_in_frame):
    """Per flash: frames painted with the text, and ms from the show until the hide took effect.

    The engine hides inside a frame callback, before that frame paints: the frames painted
    are those strictly between the show and that frame. The peer hides from a timer: every
    frame that began after the show and not after the hide painted the text."""
    frames = sorted(set(record["frames"]))
    hides = sorted(record["hides"])
    rows = []
    for show in sorted(record["shows"]):
        hide = next((h for h in hides if h >= show), None)
        if hide is None:
            break
        if hidden_in_frame:
            # Timestamps here are whole milliseconds: the hide's frame began at or just before it.
            end = max((f for f in frames if f <= hide + 0.5), default=hide)
            painted = sum(1 for f in frames if show < f < end)
        else:
            end = hide
            painted = sum(1 for f in frames if show < f <= hide)
        rows.append((painted, end - show))
    return rows


def report(name, rows):
    frames = Counter(painted for painted, _ in rows)
    times = [visible for _, visible in rows]
    print(f"{name}: {len(rows)} flashes")
    print("  frames painted with the text: " +
          ", ".join(f"{k}: {v} ({100 * v / len(rows):.0f} %)" for k, v in sorted(frames.items())))
    quantiles = statistics.quantiles(times, n=20)
    print(f"  show to hide ms: min {min(times):.1f}, median {statistics.median(times):.1f}, "
          f"p95 {quantiles[18]:.1f}, max {max(times):.1f}, mean {statistics.mean(times):.2f}")
    return statistics.mean(painted for painted, _ in rows), statistics.mean(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--flashes", type=int, default=200)
    parser.add_argument("--binary", default=harness.BINARY)
    options = parser.parse_args()
    harness.BINARY = options.binary

    with harness.Desktop() as desktop, desktop.driven_app() as driven:
        harness.wait_until(lambda: driven.in_page("main", "return document.querySelectorAll('#msg-list li').length"))
        driven.in_page("overlay", RECORDER)
        for field, value in (("duration", "12"), ("min-interval", "0.15"), ("max-interval", "0.25")):
            driven.in_page("main", """
const [id, value] = arguments;
const field = document.getElementById(id);
field.value = value;
field.dispatchEvent(new Event('input', { bubbles: true }));""", field, value)
        driven.in_page("main", "document.getElementById('power').click()")
        harness.wait_until(lambda: len(driven.in_page("overlay", "return window.__flashRecord.hides")) >= options.flashes,
                           timeout=options.flashes * 0.5 + 30, interval=0.5, what="the flashes")
        driven.in_page("main", "document.getElementById('power').click()")
        engine = driven.in_page("overlay", "return window.__flashRecord")
        driven.switch_to("overlay")
        driven.request("POST", f"/session/{driven.session}/timeouts", {"script": options.flashes * 1000 + 30000})
        peer = driven.execute_async(PEER, options.flashes)

    engine_rows = analyse(engine, hidden_in_frame=True)[: options.flashes]
    peer_rows = analyse(peer, hidden_in_frame=False)
    print(json.dumps({"frame_interval_ms": statistics.median(
        b - a for a, b in zip(sorted(set(engine["frames"])), sorted(set(engine["frames"]))[1:]))}))
    engine_frames, engine_time = report("frame-clock hide (the overlay engine)", engine_rows)
    peer_frames, peer_time = report("12 ms timer hide (peer)", peer_rows)
    print(f"ratio engine/peer: frames painted {engine_frames / peer_frames:.2f}, "
          f"show to hide {engine_time / peer_time:.2f}")
    over_one_frame = sum(1 for painted, _ in engine_rows if painted > 1)
    print(f"engine flashes painted in more than one frame: {over_one_frame}")
    return 0 if over_one_frame == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
