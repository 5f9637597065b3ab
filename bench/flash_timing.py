#!/usr/bin/python3
"""Do 12 ms flashes reach the screen, and for how many frames? Measured on the screen itself.

Runs the real program (release build by default) under the end-to-end harness's private desktop
(Xvfb, window manager, compositor), with the screen probe (bench/screen_probe) sampling the one
enabled flash cell of the X screen at about 1 kHz. In one run, on one display, in alternating rounds:

  frame-counted hide   the shipped engine: flashing switched on from the control window, 12 ms
                       flashes 0.15 to 0.25 s apart; its time counts from the first frame drawn
  start-counted hide   the earlier rule, injected into the overlay page: time counted from the
                       moment the text was set, hidden by the first frame 12 ms past it
  timer hide           the naive peer, injected: hidden by a 12 ms timer

For each, per flash: did it reach the screen, and for how many frames (time on screen over the
frame interval). Flashes due while the probe itself stalled are not judged. Prints the shares,
the longest, and the ratios; exits 1 when the shipped engine misses its target (at least 99 % of
flashes on screen, every one for exactly one frame, none for more than two).

    bench/flash_timing.py [--flashes 200] [--binary build/release/shell/velumetra]
"""

import argparse
import statistics
import sys
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests/e2e"))
import harness  # noqa: E402
from screen_probe import (FLASH_STARTS, RECORD_FLASH_STARTS, ScreenProbe, flash_regions,  # noqa: E402
                          frame_interval, match_flashes)

ROOT = Path(__file__).resolve().parents[1]
ROUND = 50
# One cell and one watched rectangle: the probe then asks the X server for one small image a
# millisecond, which leaves it the time to serve the compositor.
CELL = 0
SHIPPED = "frame-counted hide (shipped engine)"
START_COUNTED = "start-counted hide (earlier rule)"
TIMER = "12 ms timer hide (peer)"

# The two comparison rules, run on the overlay's own element, text and cell.
INJECTED = """
const [count, rule, done] = arguments;
const flash = document.getElementById('flash');
const duration = 12;
function hideByStartCountedRule() {
  const start = performance.now();
  const hideWhenDue = (frameTime) => {
    if (frameTime - start >= duration) flash.style.opacity = '0';
    else requestAnimationFrame(hideWhenDue);
  };
  requestAnimationFrame(hideWhenDue);
}
let left = count;
function once() {
  flash.style.opacity = '1';
  if (rule === 'start-counted') hideByStartCountedRule();
  else setTimeout(() => { flash.style.opacity = '0'; }, duration);
  if (--left > 0) setTimeout(once, 150 + Math.random() * 100);
  else setTimeout(done, 300);
}
once();
"""


def set_control(driven, element_id, value):
    driven.in_page("main", """
const [id, value] = arguments;
const field = document.getElementById(id);
field.value = value;
field.dispatchEvent(new Event('input', { bubbles: true }));""", element_id, value)


# Keeps every frame timestamp the overlay page's frame callbacks see (it asks for no frame).
RECORD_FRAME_TIMES = """
window.__frameTimes = [];
const request = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback) => request((t) => {
  if (window.__frameTimes.at(-1) !== t) window.__frameTimes.push(t);
  callback(t);
});
"""


def frame_interval_under_load(driven):
    """The median interval between frames that follow each other while flashes ran: on a busy
    machine frames come late, and one late frame on screen is still one frame."""
    times = driven.in_page("overlay", "return window.__frameTimes")
    steps = sorted(b - a for a, b in zip(times, times[1:]) if b - a < 100)
    return steps[len(steps) // 2] if steps else None


def only_cell(driven, cell):
    driven.in_page("main", """
for (const box of document.querySelectorAll('#pos-grid input[data-pos]')) {
  box.checked = Number(box.dataset.pos) === arguments[0];
  box.dispatchEvent(new Event('change', { bubbles: true }));
}""", cell)


def starts_so_far(driven):
    return driven.in_page("overlay", FLASH_STARTS)


def run_shipped(driven, count):
    before = len(starts_so_far(driven))
    driven.in_page("main", "document.getElementById('power').click()")
    harness.wait_until(lambda: len(starts_so_far(driven)) >= before + count, timeout=count + 30,
                       interval=0.2, what="the engine's flashes")
    driven.in_page("main", "document.getElementById('power').click()")
    return starts_so_far(driven)[before:]


def run_injected(driven, rule, count):
    before = len(starts_so_far(driven))
    driven.switch_to("overlay")
    driven.execute_async(INJECTED, count, rule)
    return starts_so_far(driven)[before:]


def summarise(name, flashes, frame_ms):
    # Judged: the probe was looking while the flash was due. Timed: it was also looking
    # while the flash was on screen, so its time there is known to a sample or two.
    judged = [f for f in flashes if f.shown or f.blind_ms < frame_ms]
    reached = [f for f in judged if f.shown]
    timed = [f for f in judged if not f.shown or f.run_blind_ms < frame_ms / 4]
    frames = Counter(f.frames(frame_ms) for f in timed)
    longest = max((f.shown["ms"] for f in reached), default=0.0)
    row = {
        "name": name,
        "reached": len(reached) / len(judged) if judged else 0.0,
        "one_frame": frames[1] / len(timed) if timed else 0.0,
        "over_two": sum(v for k, v in frames.items() if k > 2),
        "all_one": frames[1] == sum(v for k, v in frames.items() if k > 0),
        "mean_ms": statistics.mean(f.shown["ms"] for f in reached) if reached else 0.0,
    }
    print(f"{name}: {len(flashes)} flashes, {len(judged)} judged (probe looking while due), "
          f"{len(timed)} timed (and while on screen)")
    print(f"  reached the screen: {100 * row['reached']:.1f} % of judged   exactly one frame: "
          f"{100 * row['one_frame']:.1f} % of timed   more than two frames: {row['over_two']}")
    print("  frames on screen (timed): " + ", ".join(f"{k}: {v}" for k, v in sorted(frames.items())))
    print(f"  time on screen ms: mean {row['mean_ms']:.1f}, longest {longest:.1f} "
          f"({max((f.frames(frame_ms) for f in reached), default=0)} frames); "
          f"further runs seen: {sum(f.extra for f in flashes)}")
    return row


def ratio(a, b):
    return f"{a / b:.2f}" if b else "inf"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--flashes", type=int, default=200, help="flashes per rule (default 200)")
    parser.add_argument("--binary", default=str(ROOT / "build/release/shell/velumetra"))
    parser.add_argument("--probe", help="screen probe (default: bench/screen_probe beside the binary's build)")
    options = parser.parse_args()
    binary = Path(options.binary).resolve()
    probe_binary = options.probe or str(binary.parents[1] / "bench/screen_probe")
    harness.BINARY = str(binary)
    print(f"binary {binary}\nprobe {probe_binary}")

    starts = {SHIPPED: [], START_COUNTED: [], TIMER: []}
    with harness.Desktop() as desktop, desktop.driven_app() as driven:
        harness.wait_until(lambda: driven.in_page("main", "return document.querySelectorAll('#msg-list li').length"),
                           what="the message list")
        desktop.wait_control_window_painted()
        for field, value in (("duration", "12"), ("min-interval", "0.15"), ("max-interval", "0.25")):
            set_control(driven, field, value)
        only_cell(driven, CELL)
        frame_ms = frame_interval(driven)
        driven.in_page("overlay", RECORD_FLASH_STARTS)
        driven.in_page("overlay", RECORD_FRAME_TIMES)
        driven.request("POST", f"/session/{driven.session}/timeouts", {"script": 120_000})
        with ScreenProbe(desktop, flash_regions([CELL]), binary=probe_binary) as probe:
            # The comparison rules flash where the engine last did.
            starts[SHIPPED] += run_shipped(driven, 1)
            left = options.flashes
            while left > 0:
                count = min(ROUND, left)
                starts[SHIPPED] += run_shipped(driven, count)
                starts[START_COUNTED] += run_injected(driven, "start-counted", count)
                starts[TIMER] += run_injected(driven, "timer", count)
                left -= count
            probe.watch_until(max(max(s) for s in starts.values()) + 300)
        summary = probe.summary
        loaded_frame_ms = frame_interval_under_load(driven) or frame_ms

    print(f"frame interval {frame_ms:.2f} ms idle, {loaded_frame_ms:.2f} ms while flashing (frames are "
          f"counted in the latter); probe: {summary['samples']} samples at "
          f"{summary['rate_hz']:.0f} Hz, {summary['gaps']} gaps over 8 ms, longest "
          f"{summary['longest_gap_ms']:.1f} ms")
    every = sorted(t for s in starts.values() for t in s)
    matched = dict(zip(every, match_flashes(every, probe)))
    rows = {name: summarise(name, [matched[t] for t in times], loaded_frame_ms)
            for name, times in starts.items()}
    shipped, earlier, peer = rows[SHIPPED], rows[START_COUNTED], rows[TIMER]
    print(f"ratios, shipped over earlier rule: reached {ratio(shipped['reached'], earlier['reached'])}, "
          f"exactly one frame {ratio(shipped['one_frame'], earlier['one_frame'])}")
    print(f"ratios, shipped over timer peer:   reached {ratio(shipped['reached'], peer['reached'])}, "
          f"exactly one frame {ratio(shipped['one_frame'], peer['one_frame'])}, "
          f"mean time on screen {ratio(shipped['mean_ms'], peer['mean_ms'])}")
    met = shipped["reached"] >= 0.99 and shipped["all_one"] and shipped["over_two"] == 0
    print("target (>= 99 % on screen, each exactly one frame, none over two): " + ("met" if met else "MISSED"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
