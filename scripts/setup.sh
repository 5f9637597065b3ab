#!/usr/bin/env bash
# Installs what Velumetra needs on Debian 12: with no argument, what building and running it
# need; with --test, also what its tests and the package checks need.
# Idempotent: installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/setup.sh [--test] [--list]   (--list: print the Debian packages, install nothing)"
with_tests=false
list_only=false
for argument in "$@"; do
  case "$argument" in
    --test) with_tests=true ;;
    --list) list_only=true ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libbrotli-dev libsodium-dev
  libdbusmenu-glib-dev libx11-dev libxext-dev libarchive-dev
  libwayland-dev libgtk-layer-shell-dev
  # the client code of the Wayland protocols the project describes itself (wayland-scanner)
  libwayland-bin
  # the program's messages in French (msgfmt compiles their catalogue)
  gettext
  # self-update over HTTPS
  libcurl4-openssl-dev ca-certificates
  # pictures, each format read by its own library
  libpng-dev libjpeg62-turbo-dev libexif-dev libwebp-dev libgdk-pixbuf-2.0-dev
)
test_packages=(
  # style, unit tests, and the fuzz targets (libFuzzer comes with clang)
  clang-format libgtest-dev googletest clang libxml2-dev
  # signing releases (the release tool and the tests)
  openssl minisign
  # run under a private display and session bus
  xvfb openbox xcompmgr dbus dbus-x11 at-spi2-core webkit2gtk-driver weston
  python3-gi gir1.2-glib-2.0 python3-pytest python3-pil xdotool wmctrl x11-utils
  # the accessibility tree read as a screen reader reads it, and the faces the tests tell apart
  gir1.2-atspi-2.0 fonts-dejavu-core fonts-liberation
  # a desktop's autostart reader (openbox's), which trusts TryExec alone
  python3-xdg
  # a French desktop for the file dialog's own words
  locales
  # a full-screen client, a resizable nested X server, a headless wlroots compositor, its
  # screenshots, and a VNC server that gives it a pointer to click with
  x11-apps xserver-xephyr sway grim wayvnc
  # a sway desktop as its users have it: waybar along the top, whose tray is a real host
  waybar
  # an X server whose dummy outputs RandR plugs in and out as monitors (two monitors at once)
  xserver-xorg-core xserver-xorg-video-dummy
  # GNOME's window manager and shell (nested, both sessions) and XFCE's window manager, panel and
  # settings daemon, as the real desktops the program is tried on; the test windows beneath them
  mutter gnome-shell xfwm4 xfce4-panel xfconf gir1.2-gtk-3.0
  # page tests: the engine without a browser's windows around it, which costs a test less to start
  chromium-headless-shell
  # desktop entry, AppStream and Debian package: build, validate, install into a throw-away root
  desktop-file-utils appstream dpkg-dev file fakeroot lintian
)
if $with_tests; then packages+=("${test_packages[@]}"); fi
if $list_only; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi

# The file dialog's test reads the dialog's own French words.
if $with_tests && ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf8'; then
  echo "Generating the fr_FR.UTF-8 locale"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" localedef -i fr_FR -c -f UTF-8 fr_FR.UTF-8
fi

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Node.js 20 or later with npm is needed for the page build." >&2
  exit 1
fi
if [[ ! -d node_modules || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
