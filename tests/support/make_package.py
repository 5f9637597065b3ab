#!/usr/bin/env python3
"""Writes a gzip-compressed tar archive to standard output from a JSON list of
entries read on standard input, so tests can describe hostile packages that no
honest tool would make.

Each entry: {"name": str, "type": "file"|"dir"|"symlink"|"hardlink"|"fifo"|"chardev",
"data": str (file content), "size": int (file content of that many "x"),
"target": str (link target), "mode": int}. Names, targets and data may hold
"\\udcXX" escapes for bytes that are not UTF-8.
"""
import io
import json
import sys
import tarfile

KINDS = {
    "file": tarfile.REGTYPE,
    "dir": tarfile.DIRTYPE,
    "symlink": tarfile.SYMTYPE,
    "hardlink": tarfile.LNKTYPE,
    "fifo": tarfile.FIFOTYPE,
    "chardev": tarfile.CHRTYPE,
}


def build(entries: list) -> bytes:
    """The archive of `entries` (described as above), as bytes."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz", format=tarfile.GNU_FORMAT,
                      encoding="utf-8", errors="surrogateescape") as archive:
        for described in entries:
            info = tarfile.TarInfo(described["name"])
            info.type = KINDS[described.get("type", "file")]
            info.mode = described.get("mode", 0o755 if info.type == tarfile.DIRTYPE else 0o644)
            info.linkname = described.get("target", "")
            content = None
            if info.type == tarfile.REGTYPE:
                data = described.get("data")
                content = (data.encode("utf-8", "surrogateescape") if data is not None
                           else b"x" * described.get("size", 0))
                info.size = len(content)
            archive.addfile(info, io.BytesIO(content) if content is not None else None)
    return out.getvalue()


def main():
    sys.stdout.buffer.write(build(json.load(sys.stdin)))


if __name__ == "__main__":
    main()
