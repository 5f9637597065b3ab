"""What a program and every process it started cost, read from /proc.

A web-view program is several processes (the UI process, the network process,
one or more web processes, sometimes a sandbox launcher between them), so every
figure here is taken over the whole tree below the PID the benchmark started.
"""

from __future__ import annotations

import os
from dataclasses import dataclass, field
from pathlib import Path

PROC = Path("/proc")
TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def _read(path: Path) -> str | None:
    try:
        return path.read_text()
    except (FileNotFoundError, ProcessLookupError, PermissionError):
        return None


def _stat_fields(pid: int) -> list[str] | None:
    text = _read(PROC / str(pid) / "stat")
    if text is None:
        return None
    # The command name may hold spaces and parentheses: the fields start after the last ')'.
    return text[text.rindex(")") + 2:].split()


def descendants(root: int) -> list[int]:
    """The root and every live process below it, oldest first."""
    children: dict[int, list[int]] = {}
    for entry in PROC.iterdir():
        if not entry.name.isdigit():
            continue
        fields = _stat_fields(int(entry.name))
        if fields:
            children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, queue = [], [root]
    while queue:
        pid = queue.pop()
        if _stat_fields(pid) is None:
            continue
        found.append(pid)
        queue.extend(children.get(pid, []))
    return sorted(found, key=start_ticks)


def start_ticks(pid: int) -> int:
    fields = _stat_fields(pid)
    return int(fields[19]) if fields else 0


def name(pid: int) -> str:
    return (_read(PROC / str(pid) / "comm") or "?").strip()


def cpu_ticks(pid: int) -> int:
    """User and system time of the whole process, threads that have ended included."""
    fields = _stat_fields(pid)
    return int(fields[11]) + int(fields[12]) if fields else 0


@dataclass
class Memory:
    uss_kib: int = 0
    pss_kib: int = 0
    # What the process allocated itself. USS also counts the pages of libraries that no other
    # process happens to map, so it moves with whatever else runs on the machine.
    anonymous_kib: int = 0


def memory(pid: int) -> Memory:
    text = _read(PROC / str(pid) / "smaps_rollup") or ""
    values = {}
    for line in text.splitlines():
        key, _, rest = line.partition(":")
        parts = rest.split()
        if parts and parts[0].isdigit():
            values[key] = int(parts[0])
    return Memory(uss_kib=values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)
                  + values.get("Private_Hugetlb", 0),
                  pss_kib=values.get("Pss", 0), anonymous_kib=values.get("Anonymous", 0))


@dataclass
class ThreadCounters:
    """Per-thread counters at one moment: run time in ns and voluntary context switches.

    A voluntary switch is the thread going to sleep; each one follows a wake-up, so their
    count over time is the wake-up rate that keeps a laptop's CPU out of its deep states."""
    run_ns: dict[int, int] = field(default_factory=dict)
    sleeps: dict[int, int] = field(default_factory=dict)


def thread_counters(pid: int) -> ThreadCounters:
    counters = ThreadCounters()
    try:
        tids = [int(t) for t in os.listdir(PROC / str(pid) / "task")]
    except (FileNotFoundError, ProcessLookupError):
        return counters
    for tid in tids:
        task = PROC / str(pid) / "task" / str(tid)
        schedstat = _read(task / "schedstat")
        status = _read(task / "status")
        if schedstat is None or status is None:
            continue
        counters.run_ns[tid] = int(schedstat.split()[0])
        for line in status.splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                counters.sleeps[tid] = int(line.split()[1])
    return counters


def growth(before: dict[int, int], after: dict[int, int]) -> int:
    """What the threads did between two readings: a thread that appeared counts whole,
    a thread that ended in between is lost (its share is small next to a second's)."""
    return sum(value - before.get(tid, 0) for tid, value in after.items())


def _region_kind(header: str, size_kib: int) -> str:
    """What a mapping is, for telling two programs' memory apart: a file's name, a named
    kernel region, or an anonymous one by its size (a frame buffer is one large block)."""
    parts = header.split(maxsplit=5)
    label = parts[5].strip() if len(parts) > 5 else ""
    if label.startswith("/"):
        return os.path.basename(label.split(" (deleted)")[0])
    if label:
        return label
    if size_kib >= 1024:
        return f"[anon {size_kib // 1024} MiB]"
    return "[anon < 1 MiB]"


def private_by_region(pid: int) -> dict[str, int]:
    """Private memory (clean and dirty, KiB) of one process, summed by region kind."""
    text = _read(PROC / str(pid) / "smaps") or ""
    regions: dict[str, int] = {}
    kind = "?"
    for line in text.splitlines():
        first = line.split(maxsplit=1)[0] if line else ""
        if "-" in first and ":" not in first:
            start, end = (int(x, 16) for x in first.split("-"))
            kind = _region_kind(line, (end - start) // 1024)
        elif first in ("Private_Clean:", "Private_Dirty:"):
            regions[kind] = regions.get(kind, 0) + int(line.split()[1])
    return regions
