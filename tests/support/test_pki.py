"""A certificate authority and loopback server certificates, made at test time
with the openssl command-line tool, so no key ever lives in the repository.

    python3 test_pki.py FOLDER          # FOLDER/ca.pem, FOLDER/server.pem, FOLDER/server.key,
                                        # FOLDER/stranger.pem, FOLDER/stranger.key

`stranger.pem` is a certificate for the same names that no trusted CA signed.
Existing files are kept, so several tests may share one folder.
"""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
from pathlib import Path

NAMES = "subjectAltName=DNS:localhost,IP:127.0.0.1"


def _openssl(*args: str, cwd: Path) -> None:
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def _make(folder: Path) -> None:
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Velumetra test CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign",
             cwd=folder)
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost", cwd=folder)
    (folder / "server.ext").write_text(NAMES + "\n")
    _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext", cwd=folder)
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "stranger.key", "-out", "stranger.pem", "-days", "2", "-subj", "/CN=localhost",
             "-addext", NAMES, cwd=folder)


def ensure(folder: Path) -> Path:
    """Makes the set in `folder` unless it is there; safe when tests race for it."""
    folder = Path(folder)
    if (folder / "ca.pem").exists():
        return folder
    folder.parent.mkdir(parents=True, exist_ok=True)
    scratch = Path(tempfile.mkdtemp(prefix=".pki-", dir=folder.parent))
    _make(scratch)
    scratch.chmod(0o755)  # programs run as another user read the CA from here
    try:
        os.rename(scratch, folder)  # atomic: one racer wins, the others use its set
    except OSError:
        subprocess.run(["rm", "-rf", str(scratch)], check=False)
        if not (folder / "ca.pem").exists():
            raise
    return folder


if __name__ == "__main__":
    ensure(Path(sys.argv[1]))
