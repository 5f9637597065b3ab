"""What a flashing program's process tree costs over a measuring window, and the steps that bring
the program there: shared by the benchmarks that run the real program (`bench/footprint`,
`bench/list_cost`).

    with harness.Desktop() as desktop:
        ...                                        # start a program, turn it on
        wait_first_flash(desktop, "Velumetra", probe_binary)
        run = WindowFigures()
        measure_window(process.pid, 60, run)       # CPU, wake-ups, memory of the whole tree
"""

from __future__ import annotations

import statistics
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests/e2e"))
import harness  # noqa: E402
import process_tree  # noqa: E402
import screen_probe  # noqa: E402
from PIL import Image, ImageGrab  # noqa: E402

# Well past the longest interval between two flashes at the default rhythm (12 s).
FIRST_FLASH_SECONDS = 40
# Both programs flash at the outer cells of the overlay's grid (the footprint peer page picks
# among them as the overlay's default positions do).
FLASH_REGIONS = screen_probe.flash_regions()
# The quietest share of one-second slices, by the tree's CPU time: those without a flash, since
# a flash every 8-12 s touches at most 2 slices in 10.
QUIET_SHARE = 0.7


@dataclass
class WindowFigures:
    cpu_percent: float = 0.0
    idle_cpu_percent: float = 0.0
    uss_mib: float = 0.0
    pss_mib: float = 0.0
    anonymous_mib: float = 0.0
    processes: list[str] = field(default_factory=list)
    # per process (named by role): wake-ups per second between flashes, and over the window
    wakeups: dict[str, float] = field(default_factory=dict)
    window_wakeups: dict[str, float] = field(default_factory=dict)
    process_cpu: dict[str, float] = field(default_factory=dict)
    process_uss: dict[str, float] = field(default_factory=dict)
    # private KiB by region kind, summed over the tree; read only when asked for
    regions: dict[str, int] = field(default_factory=dict)

    @property
    def total_wakeups(self) -> float:
        return sum(self.wakeups.values())

    @property
    def total_window_wakeups(self) -> float:
        return sum(self.window_wakeups.values())


def grab(desktop) -> Image.Image:
    return ImageGrab.grab(xdisplay=desktop.env["DISPLAY"])


def wait_screen_still(desktop, timeout=30.0, still_for=1.0):
    """Until the screen has looked the same for `still_for` seconds: the pages have drawn."""
    previous = grab(desktop).tobytes()
    still_since = time.monotonic()
    deadline = still_since + timeout
    while time.monotonic() < deadline:
        time.sleep(0.1)
        current = grab(desktop).tobytes()
        if current != previous:
            previous, still_since = current, time.monotonic()
        elif time.monotonic() - still_since >= still_for:
            return


def control_window(desktop, timeout=20.0) -> int:
    return harness.wait_until(lambda: desktop.find_windows("^Velumetra$"), timeout, what="the control window")[0]


def turn_velumetra_on(desktop, timeout=10.0):
    """The user's way: focus the control window, Tab to the power switch, Space."""
    window = control_window(desktop)
    desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
    desktop.run(["xdotool", "key", "--clearmodifiers", "Tab"])
    box = desktop.geometry(window)
    header = (box["x"], box["y"], box["x"] + box["width"], box["y"] + 90)
    before = grab(desktop).crop(header).tobytes()
    desktop.run(["xdotool", "key", "--clearmodifiers", "space"])
    harness.wait_until(lambda: grab(desktop).crop(header).tobytes() != before, timeout, interval=0.1,
                       what="the power switch to show it is on")


def wait_first_flash(desktop, program_name: str, probe_binary: str):
    """Until a flash of the program has reached the screen: a program that does not flash would
    look cheap, and the window leaves what a first flash does only once (the software GL
    compiling its shaders) outside it."""
    with screen_probe.ScreenProbe(desktop, FLASH_REGIONS, binary=probe_binary) as probe:
        try:
            probe.wait_for(lambda p: p.shown, timeout=FIRST_FLASH_SECONDS, what="a first flash on the screen")
        except TimeoutError as error:
            raise RuntimeError(f"{program_name} showed no flash: {error}") from None


def role_names(pids: list[int]) -> dict[int, str]:
    """Processes named by what they are, numbered in start order when several share a name."""
    names, seen = {}, {}
    for pid in pids:
        base = process_tree.name(pid)
        seen[base] = seen.get(base, 0) + 1
        names[pid] = f"{base}#{seen[base]}"
    return names


def measure_window(root: int, seconds: int, run: WindowFigures, regions=False):
    """CPU and wake-ups of the tree below `root` over `seconds`, cut into one-second slices, and
    its memory at the end."""
    pids = process_tree.descendants(root)
    names = role_names(pids)
    run.processes = list(names.values())
    ticks_before = {pid: process_tree.cpu_ticks(pid) for pid in pids}
    previous = {pid: process_tree.thread_counters(pid) for pid in pids}
    slices_cpu, slices_wakeups = [], {names[pid]: [] for pid in pids}
    began = last = time.monotonic()
    while last - began < seconds:
        time.sleep(max(0.0, began + len(slices_cpu) + 1 - time.monotonic()))
        now = time.monotonic()
        current = {pid: process_tree.thread_counters(pid) for pid in pids}
        span = now - last
        run_ns = sum(process_tree.growth(previous[p].run_ns, current[p].run_ns) for p in pids)
        slices_cpu.append(100.0 * run_ns / 1e9 / span)
        for pid in pids:
            slices_wakeups[names[pid]].append(process_tree.growth(previous[pid].sleeps, current[pid].sleeps) / span)
        previous, last = current, now
    to_percent = 100.0 / process_tree.TICKS_PER_SECOND / (last - began)
    run.process_cpu = {names[pid]: (process_tree.cpu_ticks(pid) - ticks_before[pid]) * to_percent for pid in pids}
    run.cpu_percent = sum(run.process_cpu.values())
    quiet = sorted(range(len(slices_cpu)), key=slices_cpu.__getitem__)[: max(1, int(len(slices_cpu) * QUIET_SHARE))]
    run.idle_cpu_percent = statistics.mean(slices_cpu[i] for i in quiet)
    run.wakeups = {label: statistics.mean(values[i] for i in quiet) for label, values in slices_wakeups.items()}
    run.window_wakeups = {label: statistics.mean(values) for label, values in slices_wakeups.items()}
    memories = {pid: process_tree.memory(pid) for pid in process_tree.descendants(root)}
    run.process_uss = {names.get(pid, process_tree.name(pid)): m.uss_kib / 1024 for pid, m in memories.items()}
    run.uss_mib = sum(m.uss_kib for m in memories.values()) / 1024
    run.pss_mib = sum(m.pss_kib for m in memories.values()) / 1024
    run.anonymous_mib = sum(m.anonymous_kib for m in memories.values()) / 1024
    if regions:
        for pid in memories:
            role = names.get(pid, process_tree.name(pid))
            for kind, kib in process_tree.private_by_region(pid).items():
                key = f"{role}: {kind}"
                run.regions[key] = run.regions.get(key, 0) + kib


def spread(values: list[float | None]) -> str:
    """Median [min-max]."""
    if not values or any(v is None for v in values):
        return "n/a"
    return f"{statistics.median(values):.2f} [{min(values):.2f}-{max(values):.2f}]"


def ratio(ours: float, peer: float) -> float | None:
    if peer:
        return ours / peer
    return 1.0 if not ours else None
