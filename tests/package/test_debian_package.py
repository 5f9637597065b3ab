"""The Debian package of a Release build: what it holds, what lintian says of
it, and a real install into a throw-away root, a start of the installed program
under the test desktop, and a removal that leaves nothing behind."""

import os
import subprocess
from pathlib import Path

import pytest
from gi.repository import GLib

from harness import STARTED_LINE, Desktop, wait_until

RELEASE_BUILD = Path(os.environ["VELUMETRA_RELEASE_BUILD_DIR"])

def release_build_setting(name: str) -> str:
    for line in (RELEASE_BUILD / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(f"{name}:"):
            return line.split("=", 1)[1]
    raise KeyError(name)


APP_ID = "com.quarnsby.velumetra"

INSTALLED_FILES = {
    "usr/bin/velumetra",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/32x32/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/128x128/apps/{APP_ID}.png",
    f"usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
    "usr/share/man/man1/velumetra.1.gz",
    "usr/share/locale/fr/LC_MESSAGES/velumetra.mo",
    "usr/share/doc/velumetra/copyright",
    "usr/share/doc/velumetra/changelog.gz",
    "usr/share/lintian/overrides/velumetra",
}


def run(command, **kwargs) -> subprocess.CompletedProcess:
    kwargs.setdefault("timeout", 600)
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    assert result.returncode == 0, f"{command}: {result.stdout}{result.stderr}"
    return result


@pytest.fixture(scope="module")
def package(tmp_path_factory) -> Path:
    binary = RELEASE_BUILD / "shell/velumetra"
    assert binary.is_file(), f"no Release build in {RELEASE_BUILD}: scripts/test.sh makes it"
    out = tmp_path_factory.mktemp("package")
    run(["cpack", "-G", "DEB", "-B", str(out), "--config", str(RELEASE_BUILD / "CPackConfig.cmake")])
    debs = list(out.glob("*.deb"))
    assert len(debs) == 1, debs
    print(f"package {debs[0].name}: {debs[0].stat().st_size} bytes")
    return debs[0]


def field(package, name) -> str:
    return run(["dpkg-deb", "--field", str(package), name]).stdout.strip()


def test_holds_the_installed_files_and_nothing_else(package):
    listing = run(["dpkg-deb", "--contents", str(package)]).stdout.splitlines()
    entries = {line.split()[-1].removeprefix("./").rstrip("/"): line.split()[:2] for line in listing}
    files = {path for path, (mode, _) in entries.items() if not mode.startswith("d")}
    # In particular no self-update marker beside the program: the package manager updates it.
    assert files == INSTALLED_FILES
    for path, (mode, owner) in entries.items():
        executable = mode.startswith("d") or path == "usr/bin/velumetra"
        assert (mode[1:], owner) == ("rwxr-xr-x" if executable else "rw-r--r--", "root/root"), path


def test_control_fields(package):
    architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
    assert field(package, "Package") == "velumetra"
    assert field(package, "Version") == release_build_setting("VELUMETRA_VERSION_TEXT").replace("-", "~")
    assert field(package, "Architecture") == architecture
    depends = [alternative.split()[0] for alternative in field(package, "Depends").split(", ")]
    print("Depends:", field(package, "Depends"))
    # Computed from the libraries the program links, not written by hand.
    assert {"libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0"} <= set(depends)
    assert not [name for name in depends if name.endswith("-dev")]


def test_lintian_has_nothing_to_say(package):
    # Informational tags too: the hardening ones are among them.
    result = subprocess.run(["lintian", "--tag-display-limit", "0", "--display-info", str(package)],
                            capture_output=True, text=True, timeout=600)
    print(result.stdout + result.stderr)
    assert result.returncode == 0 and result.stdout.strip() == "", result.stdout + result.stderr


# --- installed into a throw-away root --------------------------------------------------

def tree(root: Path) -> set[str]:
    return {str(path.relative_to(root)) for path in root.rglob("*")}


class ThrowAwayRoot:
    """A folder with a dpkg database of its own. The machine's libraries serve the
    installed program; `apt-get --simulate` checks them against its dependencies."""

    def __init__(self, path: Path):
        self.path = path
        admin = path / "var/lib/dpkg"
        for folder in ("info", "updates", "triggers"):
            (admin / folder).mkdir(parents=True)
        (admin / "status").touch()
        (admin / "available").touch()

    def dpkg(self, *args) -> str:
        # The root's own database lists none of the machine's libraries.
        command = ["dpkg", f"--root={self.path}", "--force-depends", *args]
        if os.geteuid() != 0:
            command = ["fakeroot", *command, "--force-not-root"]
        return run(command).stdout


@pytest.fixture
def root(tmp_path) -> ThrowAwayRoot:
    return ThrowAwayRoot(tmp_path / "root")


def test_dependencies_are_met_by_the_distribution(package):
    result = run(["apt-get", "--simulate", "--no-install-recommends", "install", str(package.resolve())])
    assert "Inst velumetra " in result.stdout


def test_installs_starts_and_removes_cleanly(package, root):
    before = tree(root.path)
    root.dpkg("--install", str(package))
    assert {path for path in INSTALLED_FILES if not (root.path / path).is_file()} == set()
    program = root.path / "usr/bin/velumetra"
    # The installed program finds the installed catalogue: its help in French under a French locale.
    french = run([str(program), "--help"], env=dict(os.environ, LANG="fr_FR.UTF-8", LC_ALL="", LANGUAGE=""))
    assert "Utilisation\u00a0: velumetra [--pause | --resume | --toggle | --test | --version | --help]" in french.stdout, french.stdout

    with Desktop() as desktop:
        app = desktop.start_app(str(program))
        windows = {name: wait_until(lambda: desktop.find_windows(f"^{name}$"), what=name)
                   for name in ("Velumetra", "overlay")}
        for name, found in windows.items():
            assert len(found) == 1, name
            wm_class = desktop.run(["xprop", "-id", str(found[0]), "WM_CLASS"])
            # The desktop finds our entry and icon through this class.
            assert wm_class.split("=", 1)[1].strip() == f'"{APP_ID}", "{APP_ID}"', name
        assert app.stop() == 0
        assert app.stdout() == STARTED_LINE + "\n"

    root.dpkg("--purge", "velumetra")
    # dpkg's own locks and backups stay in its database folder; nothing of ours may.
    left = {path for path in tree(root.path) - before
            if "velumetra" in path or not path.startswith("var/lib/dpkg/")}
    assert left == set(), f"left behind: {sorted(left)}"
    assert "velumetra" not in (root.path / "var/lib/dpkg/status").read_text()


def autostart_command(entry: Path) -> tuple[list[str], str]:
    """The command the entry starts, and the program whose presence it depends on (TryExec)."""
    key_file = GLib.KeyFile()
    key_file.load_from_file(str(entry), GLib.KeyFileFlags.NONE)
    return (GLib.shell_parse_argv(key_file.get_string("Desktop Entry", "Exec"))[1],
            key_file.get_string("Desktop Entry", "TryExec"))


def test_launch_at_login_starts_the_installed_program(package, root):
    root.dpkg("--install", str(package))
    program = root.path / "usr/bin/velumetra"
    with Desktop() as desktop:
        entry = Path(desktop.env["XDG_CONFIG_HOME"]) / "autostart/Velumetra.desktop"
        with desktop.driven_app(binary=str(program)) as driven:
            driven.in_page("main", "document.getElementById('autostart').click()")
            wait_until(entry.exists, 10, what="the autostart entry")
        command, needed = autostart_command(entry)
        assert command == [str(program)] and needed == str(program)
        # What the session does at the next login.
        assert desktop.start_app(command[0]).stop() == 0
    root.dpkg("--purge", "velumetra")
