"""What reached the screen of a test desktop, seen from outside the program.

`ScreenProbe` runs bench/screen_probe on a desktop's display: it samples
rectangles of the screen at about 1 kHz and reports each time something was
drawn there (`shown`: wall-clock `from`/`to` in ms, as Date.now() in a page)
and each time it could not sample for a while (`gaps`), so a stall of the
probe is never read as a flash that did not appear.

    with ScreenProbe(desktop, flash_regions()) as probe:
        ...                                   # make something flash
        probe.wait_for(lambda p: len(p.shown) >= 1, what="a flash")
        probe.watch_until(probe.shown[0]["to"] + 1000)   # and nothing after it
    probe.summary                             # samples, rate, gaps at the end

`match_flashes` pairs the flashes a page started (their Date.now() times)
with what the probe saw.
"""

from __future__ import annotations

import json
import os
import signal
import subprocess
import threading
import time
from dataclasses import dataclass
from pathlib import Path

from harness import SCREEN

PROBE = os.environ.get("VELUMETRA_SCREEN_PROBE",
                       str(Path(__file__).resolve().parents[2] / "build/test/bench/screen_probe"))

# Cell centres of the overlay's six-cell grid, in screen pixels.
CELLS = [(int(SCREEN[0] * x), int(SCREEN[1] * y)) for y in (0.32, 0.68) for x in (0.2, 0.5, 0.8)]
# The outer columns of the grid lie beside the centred control window, over the bare desktop.
OUTER_CELLS = (0, 2, 3, 5)


def flash_regions(cells=OUTER_CELLS, half_width=100, half_height=20):
    """Rectangles around grid cells: any text centred on a cell covers part of its rectangle."""
    return [(CELLS[i][0] - half_width, CELLS[i][1] - half_height, 2 * half_width, 2 * half_height)
            for i in cells]


class ScreenProbe:
    def __init__(self, desktop, regions, interval_us=1000, gap_ms=8, binary=PROBE):
        command = [binary, "--interval-us", str(interval_us), "--gap-ms", str(gap_ms)]
        for region in regions:
            command += ["--region", ",".join(str(int(v)) for v in region)]
        self.command = command
        self.env = desktop.screen_env
        self.shown: list[dict] = []
        self.gaps: list[dict] = []
        self.summary: dict | None = None
        self.ready_at: float | None = None
        self.sampled_to = 0.0
        self._changed = threading.Condition()
        self._process: subprocess.Popen | None = None
        self._reader: threading.Thread | None = None
        self._errors: list[str] = []

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self._process = subprocess.Popen(self.command, env=self.env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.wait_for(lambda probe: probe.ready_at is not None, timeout=15, what="the probe's baseline")
        return self

    def _read(self):
        for line in self._process.stdout:
            record = json.loads(line)
            with self._changed:
                if "sampled" in record:
                    self.sampled_to = record["sampled"]["t"]
                elif "ready" in record:
                    self.ready_at = self.sampled_to = record["ready"]["t"]
                elif "shown" in record:
                    self.shown.append(record["shown"])
                elif "gap" in record:
                    self.gaps.append(record["gap"])
                elif "summary" in record:
                    self.summary = record["summary"]
                self._changed.notify_all()
        self._errors.append(self._process.stderr.read())
        with self._changed:
            self._changed.notify_all()

    def wait_for(self, condition, timeout=15.0, what="the probe"):
        deadline = time.monotonic() + timeout
        with self._changed:
            while not condition(self):
                if self._process.poll() is not None and not self._reader.is_alive():
                    raise RuntimeError(f"the screen probe ended ({self._process.returncode}): "
                                       f"{''.join(self._errors)}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(f"timed out waiting for {what} (the probe has watched until "
                                       f"{self.sampled_to}, {len(self.shown)} runs, {len(self.gaps)} gaps)")
                self._changed.wait(min(left, 0.5))

    def watch_until(self, t: float, timeout=15.0):
        """Returns once the probe has looked at the screen up to wall time t (ms)."""
        self.wait_for(lambda probe: probe.sampled_to >= t, timeout, what=f"the probe to watch until {t}")

    def stop(self) -> dict | None:
        """Stops the probe (by its PID) and returns its summary."""
        if self._process is not None and self._process.poll() is None:
            self._process.send_signal(signal.SIGTERM)
            try:
                self._process.wait(10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        if self._reader is not None:
            self._reader.join(10)
        return self.summary

    def blind_during(self, start: float, end: float) -> float:
        """The longest stretch of [start, end] (wall ms) in which the probe did not sample."""
        longest = 0.0
        for gap in self.gaps:
            overlap = min(end, gap["after"] + gap["ms"]) - max(start, gap["after"])
            longest = max(longest, overlap)
        return longest


@dataclass
class Flash:
    started: float              # Date.now() in the page when the text was set
    shown: dict | None          # the probe's run for it, if it reached the screen
    extra: int                  # further runs before the next flash
    blind_ms: float             # the longest time the probe was not looking while it was due
    run_blind_ms: float         # the longest time it was not looking while it was on screen

    def frames(self, frame_ms: float) -> int:
        return 0 if self.shown is None else max(1, round(self.shown["ms"] / frame_ms))


def match_flashes(starts, probe: ScreenProbe, settle_ms=150.0, skew_ms=5.0) -> list[Flash]:
    """Pairs each flash start with the first run the probe saw after it and before the next start
    (a run may begin a little before the page's clock says, by skew_ms). A flash reaches the screen
    within settle_ms or not at all; blind_ms says whether the probe could have missed it."""
    starts = sorted(starts)
    flashes = []
    for index, start in enumerate(starts):
        end = starts[index + 1] - skew_ms if index + 1 < len(starts) else float("inf")
        runs = [run for run in probe.shown if start - skew_ms <= run["from"] < end]
        run_blind = probe.blind_during(runs[0]["from"] - 2, runs[0]["to"]) if runs else 0.0
        flashes.append(Flash(start, runs[0] if runs else None, max(0, len(runs) - 1),
                             probe.blind_during(start, start + settle_ms), run_blind))
    return flashes


# Run in the overlay page: keeps the wall-clock time of every flash start, as the probe stamps.
# Starts the record afresh; one observer per page however often it is asked, so tests that
# share a program count each flash once.
RECORD_FLASH_STARTS = """
const flash = document.getElementById('flash');
window.__flashStarts = [];
if (!window.__flashStartsObserved) {
  window.__flashStartsObserved = true;
  new MutationObserver(() => {
    if (flash.style.opacity === '1') window.__flashStarts.push(Date.now());
  }).observe(flash, { attributes: true, attributeFilter: ['style'] });
}
"""
FLASH_STARTS = "return window.__flashStarts"

# Run asynchronously in a page: sixty frame intervals of its display.
FRAME_TIMES = """
const done = arguments[arguments.length - 1];
const times = [];
const tick = (t) => {
  times.push(t);
  if (times.length <= 60) requestAnimationFrame(tick); else done(times);
};
requestAnimationFrame(tick);
"""


def frame_interval(driven, label="overlay") -> float:
    """The display's frame interval as the page sees it (median of sixty)."""
    driven.switch_to(label)
    times = driven.execute_async(FRAME_TIMES)
    steps = sorted(b - a for a, b in zip(times, times[1:]))
    return steps[len(steps) // 2]
