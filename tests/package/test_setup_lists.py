"""What the two set-up commands install: the run command only what building and running need,
the test command that and the test tools. Read from scripts/setup.sh --list and checked against
what CMakeLists.txt asks pkg-config and CMake for, on this machine's installed packages."""

from __future__ import annotations

import re
import subprocess
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# Needed to build at all, though no module of the build names them; and the certificates the
# update check trusts.
TOOLCHAIN = {"build-essential", "cmake", "pkg-config", "ca-certificates"}


def listed(*options) -> list[str]:
    result = subprocess.run([str(ROOT / "scripts/setup.sh"), "--list", *options], capture_output=True,
                            text=True, check=True)
    return result.stdout.split()


def required_modules() -> set[str]:
    """The pkg-config modules the top-level build requires."""
    text = (ROOT / "CMakeLists.txt").read_text()
    modules = set()
    for arguments in re.findall(r"pkg_check_modules\(\w+ REQUIRED IMPORTED_TARGET ([^)]*)\)", text):
        modules.update(arguments.split())
    return modules


def required_programs() -> set[str]:
    """Full paths of the programs the build itself runs (not its tests): the ones it finds by
    name, and the ones a pkg-config module names in a variable."""
    sources = [ROOT / "CMakeLists.txt", *sorted((ROOT / "cmake").glob("*.cmake")),
               *(ROOT / part / "CMakeLists.txt" for part in ("po", "runtime", "services", "shell"))]
    text = "\n".join(path.read_text() for path in sources)
    programs = set()
    for name in re.findall(r"find_program\(\w+ ([\w+.-]+) REQUIRED\)", text):
        found = subprocess.run(["sh", "-c", f"command -v {name}"], capture_output=True, text=True, check=True)
        programs.add(str(Path(found.stdout.strip()).resolve()))
    for module, variable in re.findall(r"pkg_get_variable\(\w+ ([\w-]+) (\w+)\)", text):
        programs.add(subprocess.run(["pkg-config", f"--variable={variable}", module], capture_output=True,
                                    text=True, check=True).stdout.strip())
    return programs


def package_of(path: str) -> str:
    return subprocess.run(["dpkg", "-S", path], capture_output=True, text=True, check=True).stdout.split(":")[0]


def modules_of(package: str) -> set[str]:
    files = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True).stdout.split()
    return {Path(f).stem for f in files if f.endswith(".pc")} | \
        {"nlohmann_json" for f in files if f.endswith("nlohmann_jsonConfig.cmake")}


def with_dependencies(packages: list[str]) -> set[str]:
    out = subprocess.run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
                          "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances", *packages],
                         capture_output=True, text=True, check=True).stdout
    return {line.strip().split(":")[0] for line in out.splitlines() if not line.startswith(" ")}


def test_the_run_command_installs_only_what_building_and_running_use():
    build = listed()
    wanted = required_modules() | {"nlohmann_json"}
    programs = {package_of(program) for program in required_programs()}
    unneeded = [p for p in build if p not in TOOLCHAIN | programs and not modules_of(p) & wanted]
    assert not unneeded, f"installed by the run command, used by no part of the build: {unneeded}"


def test_the_run_command_installs_everything_the_build_asks_for():
    build = with_dependencies(listed())
    missing = {}
    for module in sorted(required_modules()):
        pc_file = subprocess.run(["pkg-config", "--path", module], capture_output=True, text=True,
                                 check=True).stdout.strip()
        package = package_of(pc_file)
        if package not in build:
            missing[module] = package
    for program in sorted(required_programs()):
        if package_of(program) not in build:
            missing[program] = package_of(program)
    assert not missing, f"modules and programs the build needs that the run command does not install: {missing}"


def test_the_test_command_adds_the_test_tools_to_the_same_list():
    build, everything = listed(), listed("--test")
    assert everything[:len(build)] == build
    assert len(set(everything)) == len(everything), "a package listed twice"
    for tool in ("xvfb", "chromium-headless-shell", "lintian", "libgtest-dev", "python3-pytest"):
        assert tool in everything and tool not in build, tool


def test_an_unknown_option_is_refused_and_installs_nothing():
    result = subprocess.run([str(ROOT / "scripts/setup.sh"), "--tset"], capture_output=True, text=True)
    assert result.returncode == 2 and "usage" in result.stderr
