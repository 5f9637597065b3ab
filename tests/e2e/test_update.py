"""Self-update in the real program: a bundle made by the release tool finds a
newer release on a loopback HTTPS server, installs it for the next launch and
keeps flashing meanwhile; a hostile update host leaves the bundle as it was and
the program flashing; a program outside a bundle downloads nothing; quitting
never waits on the network; an endpoint that is not https stops the start."""

import base64
import hashlib
import json
import os
import struct
import subprocess
import sys
import time
from pathlib import Path

import pytest

from harness import Desktop, _is_zombie, wait_until
from test_control_window import flash_pixels, set_control

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests/support"))
sys.path.insert(0, str(Path(__file__).parent / "support"))
import make_package  # noqa: E402
import test_pki  # noqa: E402
from tray_host import TrayHost, click_entry  # noqa: E402
from update_server import SilentListener, UpdateServer  # noqa: E402

BUILD = Path(os.environ.get("VELUMETRA_BUILD_DIR", ROOT / "build/test"))
OLD = os.environ.get("VELUMETRA_UPDATE_OLD_BINARY", str(BUILD / "tests/velumetra_update_old"))
NEW = os.environ.get("VELUMETRA_UPDATE_NEW_BINARY", str(BUILD / "tests/velumetra_update_new"))
INSECURE = os.environ.get("VELUMETRA_INSECURE_ENDPOINT_BINARY", str(BUILD / "tests/velumetra_insecure_endpoint"))
TEST_DIR = Path(os.environ.get("VELUMETRA_UPDATE_TEST_DIR", BUILD / "update-test"))
PORT = int(os.environ.get("VELUMETRA_UPDATE_TEST_PORT", "0"))

PACKAGE = "velumetra-1.1.0-linux-x86_64.tar.gz"
FOUND = "[velumetra] update 1.0.0 → 1.1.0"
INSTALLED = "[velumetra] update installed — applies on next launch"
SKIPPED = "[velumetra] update check skipped:"
NO_BUNDLE = "Failed to determine updater package extract path."
# The loopback server is reached directly; everything else meets the harness's refusing proxy.
LOOPBACK = {"NO_PROXY": "127.0.0.1", "VELUMETRA_PAGE_CONSOLE": "1"}

pytestmark = pytest.mark.skipif(not PORT, reason="run through ctest: the test build names the port")


@pytest.fixture(scope="module")
def releases(tmp_path_factory):
    """Releases 1.0.0 and 1.1.0 made by the release tool from the test programs."""
    test_pki.ensure(TEST_DIR / "pki")
    out = tmp_path_factory.mktemp("releases")
    # Both at once: most of each is packing a large sanitizer build, one core's work.
    making = {version: subprocess.Popen(
        [str(ROOT / "scripts/release.sh"), "--version", version, "--executable", binary,
         "--secret-key", str(TEST_DIR / "signing.key"), "--base-url", f"https://127.0.0.1:{PORT}/",
         "--out", str(out / version), "--notes", f"Version {version}"],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        for version, binary in (("1.0.0", OLD), ("1.1.0", NEW))}
    for version, made in making.items():
        _, errors = made.communicate(timeout=300)
        assert made.returncode == 0, f"release {version}: {errors}"
    return out


def routes(releases, **package):
    return {"/latest.json": {"body_file": str(releases / "1.1.0/latest.json")},
            f"/{PACKAGE}": {"body_file": str(releases / "1.1.0" / PACKAGE), **package}}


def server(releases, **package):
    pki = TEST_DIR / "pki"
    return UpdateServer(pki / "server.pem", pki / "server.key", routes(releases, **package), port=PORT)


def install_bundle(releases, parent: Path) -> Path:
    """Unpacks release 1.0.0 as a user would: one folder holding the program and its marker."""
    parent.mkdir(parents=True)
    subprocess.run(["tar", "-xzf", str(releases / "1.0.0/velumetra-1.0.0-linux-x86_64.tar.gz"),
                    "-C", str(parent)], check=True)
    bundle = parent / "Velumetra"
    (parent / "velumetra-1.0.0").rename(bundle)
    return bundle


def count_flashes(desktop, baseline, wanted, seconds):
    seen = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and seen < wanted:
        if flash_pixels(desktop.screenshot(), baseline) > 100:
            seen += 1
            # The next flash counts only once this one has left the screen.
            while time.monotonic() < deadline and flash_pixels(desktop.screenshot(), baseline) > 100:
                pass
    return seen


@pytest.fixture
def desktop():
    with Desktop() as running:
        yield running


def test_a_bundle_installs_the_newer_release_and_keeps_flashing(desktop, releases, tmp_path):
    bundle = install_bundle(releases, tmp_path / "apps")
    with server(releases, gate="package") as updates:
        with desktop.driven_app(extra_env=LOOPBACK, binary=str(bundle / "velumetra")) as driven:
            wait_until(lambda: FOUND in desktop.driven_output(), 60, what="the newer release found")
            wait_until(lambda: updates.requested(f"/{PACKAGE}"), 30, what="the package asked for")

            # The package is held back: the program is at work on it, and usable meanwhile.
            wait_until(lambda: driven.in_page("overlay", "return document.readyState") == "complete",
                       what="the overlay page")
            desktop.wait_control_window_painted()
            baseline = desktop.screenshot()
            driven.in_page("main", "document.getElementById('test-mode').click()")
            set_control(driven, "min-interval", "0.6")
            set_control(driven, "max-interval", "0.7")
            driven.in_page("main", "document.getElementById('power').click()")
            assert count_flashes(desktop, baseline, 2, 15) >= 2, "flashes while the package downloads"

            updates.open_gate("package")
            wait_until(lambda: INSTALLED in desktop.driven_output(), 120, what="the update installed")
            assert count_flashes(desktop, baseline, 1, 10) >= 1, "flashes after the install"
            output = desktop.driven_output()
            assert output.index(FOUND) < output.index(INSTALLED)
            assert SKIPPED not in output

    # The running program kept its old code; the same path now starts the new one.
    assert json.loads((bundle / "bundle.json").read_text())["version"] == "1.1.0"
    version = subprocess.run([str(bundle / "velumetra"), "--version"], capture_output=True, text=True)
    assert version.stdout == "Velumetra 1.1.0\n"
    restarted = desktop.start_app(str(bundle / "velumetra"))
    assert restarted.stop() == 0


# --- a hostile update host ----------------------------------------------------------------

MACHINE = os.uname().machine
TARGET = f"linux-{MACHINE}-folder"
OTHER_ARCH = "x86_64" if MACHINE == "aarch64" else "aarch64"
OTHER_TARGET = f"linux-{OTHER_ARCH}-folder"
ELF_MACHINES = {"x86_64": 62, "aarch64": 183}
HOSTILE_PACKAGE = "velumetra-1.1.0-hostile.tar.gz"


def other_arch_program() -> bytes:
    """The ELF header of a program for another processor: the kernel refuses to run it."""
    ident = b"\x7fELF" + bytes([2, 1, 1]) + bytes(9)  # 64-bit, little-endian, version 1
    return ident + struct.pack("<HHIQQQIHHHHHH", 2, ELF_MACHINES[OTHER_ARCH], 1, 0x400000, 64, 0, 0,
                               64, 56, 0, 64, 0, 0)


def signed_release(folder: Path, program: bytes, comment: str) -> tuple[Path, str]:
    """A bundle of 1.1.0 holding `program`, packed, and signed with the test key and `comment`."""
    package = folder / HOSTILE_PACKAGE
    package.write_bytes(make_package.build([
        {"name": "velumetra-1.1.0/", "type": "dir", "mode": 0o755},
        {"name": "velumetra-1.1.0/bundle.json",
         "data": json.dumps({"id": "com.quarnsby.velumetra", "version": "1.1.0"})},
        {"name": "velumetra-1.1.0/velumetra", "data": program.decode("utf-8", "surrogateescape"),
         "mode": 0o755},
    ]))
    subprocess.run(["minisign", "-S", "-s", str(TEST_DIR / "signing.key"), "-m", str(package),
                    "-t", comment], check=True, capture_output=True)
    return package, base64.b64encode(Path(f"{package}.minisig").read_bytes()).decode()


def announcing(releases, package: Path, signature: str, key=TARGET) -> str:
    """The release tool's manifest of 1.1.0, with `package` announced under `key` instead."""
    manifest = json.loads((releases / "1.1.0/latest.json").read_text())
    manifest["platforms"] = {key: {"url": f"https://127.0.0.1:{PORT}/{package.name}", "signature": signature}}
    return json.dumps(manifest)


def deep_manifest(releases, _folder):
    text = (releases / "1.1.0/latest.json").read_text().rstrip().removesuffix("}")
    return {"/latest.json": {"body": text + ', "deep": ' + "[" * 100_000 + "]" * 100_000 + "}"}}


def large_manifest(releases, _folder):
    manifest = json.loads((releases / "1.1.0/latest.json").read_text())
    manifest["notes"] = "n" * (4 * 1024 * 1024)
    # The package is there too: only the manifest's size stands between it and the bundle.
    return {**routes(releases), "/latest.json": {"body": json.dumps(manifest)}}


def package_of_another_target(releases, folder):
    # What the release tool signs for the other machine, announced under this one's key.
    package, signature = signed_release(folder, other_arch_program(), f"velumetra 1.1.0 {OTHER_TARGET}")
    return {"/latest.json": {"body": announcing(releases, package, signature)},
            f"/{package.name}": {"body_file": str(package)}}


def program_of_another_processor(releases, folder):
    # Signed for this target by mistake: only running it shows it cannot start here.
    package, signature = signed_release(folder, other_arch_program(), f"velumetra 1.1.0 {TARGET}")
    return {"/latest.json": {"body": announcing(releases, package, signature)},
            f"/{package.name}": {"body_file": str(package)}}


HOSTILE_HOSTS = {
    "a manifest nested 100,000 arrays deep": (
        deep_manifest, "The release manifest nests deeper than 64 levels, the limit"),
    "a manifest of 4 MiB": (
        large_manifest, "the release manifest is larger than the limit of 1 MiB"),
    "a package signed for another target": (
        package_of_another_target, f"The package was signed for {OTHER_TARGET}, not for this machine's {TARGET}"),
    "a package whose program is for another processor": (
        program_of_another_processor, "The new program does not run on this machine: Exec format error"),
}


@pytest.mark.parametrize("case", HOSTILE_HOSTS)
def test_a_hostile_update_host_leaves_the_bundle_and_the_flashing_alone(desktop, releases, tmp_path, case):
    make_routes, expected = HOSTILE_HOSTS[case]
    bundle = install_bundle(releases, tmp_path / "apps")
    before = tree_digest(bundle)
    pki = TEST_DIR / "pki"
    with UpdateServer(pki / "server.pem", pki / "server.key", make_routes(releases, tmp_path), port=PORT):
        with desktop.driven_app(extra_env=LOOPBACK, binary=str(bundle / "velumetra")) as driven:
            pid = driven.app_pid()
            running = lambda: not _is_zombie(pid)  # noqa: E731  (a missing process counts as one)
            ended = lambda: SKIPPED in desktop.driven_output() or INSTALLED in desktop.driven_output()  # noqa: E731
            wait_until(lambda: ended() or not running(), 90, what="the update flow to end")
            output = desktop.driven_output()
            tail = "\n".join(output.splitlines()[-15:])
            assert running(), f"the program died:\n{tail}"
            assert INSTALLED not in output, f"the update was installed:\n{tail}"
            assert expected in output, tail

            # Still up, and still flashing.
            wait_until(lambda: driven.in_page("overlay", "return document.readyState") == "complete",
                       what="the overlay page")
            desktop.wait_control_window_painted()
            baseline = desktop.screenshot()
            driven.in_page("main", "document.getElementById('test-mode').click()")
            set_control(driven, "min-interval", "0.6")
            set_control(driven, "max-interval", "0.7")
            driven.in_page("main", "document.getElementById('power').click()")
            assert count_flashes(desktop, baseline, 2, 15) >= 2, "flashes after the refused update"
            assert driven.app_pid(), "the program is still running"

    assert tree_digest(bundle) == before, "the installed bundle is byte-identical"
    version = subprocess.run([str(bundle / "velumetra"), "--version"], capture_output=True, text=True)
    assert version.stdout == "Velumetra 1.0.0\n"


def test_a_program_outside_a_bundle_downloads_and_installs_nothing(desktop, releases):
    with server(releases) as updates:
        # Run from the build tree: no bundle marker beside it, so nothing may be replaced.
        with desktop.driven_app(extra_env=LOOPBACK, binary=OLD):
            wait_until(lambda: SKIPPED in desktop.driven_output(), 60, what="the page's update flow to end")
            assert NO_BUNDLE in desktop.driven_output()
            assert not updates.requested(f"/{PACKAGE}"), "nothing is downloaded for a program outside a bundle"


def quit_duration(desktop, binary, listening) -> float:
    """Seconds from « Quitter » to the program's exit, with `listening` as the endpoint."""
    with TrayHost(desktop.env, desktop.root / "host.jsonl") as host:
        app = desktop.start_app(binary, extra_env=LOOPBACK)
        try:
            wait_until(lambda: host.registrations(), 20, what="the tray item")
            wait_until(listening, 30, what="the update check to reach the endpoint")
            started = time.monotonic()
            click_entry(desktop.env, f"org.kde.StatusNotifierItem-{app.pid}-1", "Quitter")
            assert app.wait_exit(15) == 0
            return time.monotonic() - started
        finally:
            app.stop()


def test_quit_does_not_wait_for_a_server_that_never_answers(desktop, releases):
    # The peer: the same quit with nothing in flight (the check answered at once).
    with server(releases) as updates:
        peer = quit_duration(desktop, OLD, lambda: updates.requested("/latest.json"))
    with SilentListener(port=PORT) as silent:
        hanging = quit_duration(desktop, OLD, lambda: silent.accepted)
    # A quit that waited for the server would wait out the minute a transfer may stall; the ten
    # seconds left for a loaded machine, where tearing the page processes down alone varies by
    # seconds, stay far below that.
    assert hanging < peer + 10.0, f"quit took {hanging:.2f} s with a silent server, {peer:.2f} s without"


def test_an_endpoint_that_is_not_https_stops_the_start(desktop):
    app = desktop.start_app(INSECURE, wait=False)
    assert app.wait_exit(30) != 0
    assert "The configured updater endpoint must use a secure protocol like `https`." in app.stderr()
    assert "[velumetra] app started OK" not in app.stdout()


# --- a bundle in a folder the user may not write ----------------------------------------

STAND_IN = os.environ.get("VELUMETRA_STAND_IN_PKEXEC", "")
NOBODY = 65534


def tree_digest(folder: Path) -> dict:
    """Every entry under `folder` with its kind, mode, owner and content (or link target)."""
    digest = {}
    for path in sorted(folder.rglob("*")):
        info = path.lstat()
        if path.is_symlink():
            content = os.readlink(path)
        elif path.is_file():
            content = hashlib.sha256(path.read_bytes()).hexdigest()
        else:
            content = None
        digest[str(path.relative_to(folder))] = (info.st_mode, info.st_uid, content)
    return digest


def start_as_nobody(desktop, binary: Path, extra_env: dict):
    """The program as an unprivileged user with a home and session bus of its own."""
    home = desktop.root / "nobody"
    for folder in ("", ".config", ".local/share", ".cache", "runtime"):
        (home / folder).mkdir(parents=True, exist_ok=True)
    subprocess.run(["chown", "-R", f"{NOBODY}:{NOBODY}", str(home)], check=True)
    (home / "runtime").chmod(0o700)
    desktop.root.chmod(0o755)  # so the user can reach its home and output files
    as_nobody = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"]
    env = dict(desktop.env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               XDG_DATA_HOME=str(home / ".local/share"), XDG_CACHE_HOME=str(home / ".cache"),
               XDG_RUNTIME_DIR=str(home / "runtime"), **extra_env)
    bus = desktop._spawn(as_nobody + ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         env=env, stdout=subprocess.PIPE, text=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    out = home / "app.out"
    err = home / "app.err"
    process = desktop._spawn(as_nobody + [str(binary)], env=env, stdout=out.open("w"), stderr=err.open("w"))
    from harness import App
    return App(process, out, err)


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to run the program as another user")
@pytest.mark.skipif(os.environ.get("VELUMETRA_AUTHORISATION_PROGRAM") != STAND_IN or not STAND_IN,
                    reason="the build does not use the stand-in authorisation program")
@pytest.mark.parametrize("answer", ["allow", "dismiss"])
def test_a_bundle_the_user_may_not_write_goes_through_the_authorisation_prompt(desktop, releases, answer):
    parent = desktop.root / "opt"
    bundle = install_bundle(releases, parent)
    for folder in [parent, *parent.rglob("*")]:
        if folder.is_dir():
            folder.chmod(0o755)  # root's, readable by all, writable by root alone
    before = tree_digest(bundle)
    with server(releases):
        app = start_as_nobody(desktop, bundle / "velumetra",
                              {**LOOPBACK, "VELUMETRA_STAND_IN_AUTH": answer})
        try:
            outcome = INSTALLED if answer == "allow" else SKIPPED
            wait_until(lambda: outcome in app.stderr(), 120, what=f"the update flow to end ({answer})")
        finally:
            app.stop()
    if answer == "allow":
        version = subprocess.run([str(bundle / "velumetra"), "--version"], capture_output=True, text=True)
        assert version.stdout == "Velumetra 1.1.0\n"
        owners = {path.lstat().st_uid for path in [bundle, *bundle.rglob("*")]}
        assert owners == {0}, "everything put in place by the privileged step belongs to root"
    else:
        assert "Failed to move the new app into place" in app.stderr()
        assert tree_digest(bundle) == before
