#!/usr/bin/env bash
# Installs what building, running and testing Velumetra needs on Debian 12.
# Idempotent: installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake pkg-config clang-format
  # fuzz targets (libFuzzer comes with clang)
  clang
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libbrotli-dev libsodium-dev
  libdbusmenu-glib-dev libx11-dev libxext-dev libxml2-dev libgtest-dev googletest libarchive-dev
  libwayland-dev libgtk-layer-shell-dev
  # self-update: HTTP, and signing releases (the release tool and the tests)
  libcurl4-openssl-dev ca-certificates openssl
  # run and test under a private display and session bus
  xvfb openbox xcompmgr dbus dbus-x11 at-spi2-core webkit2gtk-driver weston
  python3-gi gir1.2-glib-2.0 python3-pytest python3-pil xdotool wmctrl x11-utils imagemagick
  # a French desktop for the file dialog's own words
  locales
  # a full-screen client, a resizable nested X server, a headless wlroots compositor, its
  # screenshots, and a VNC server that gives it a pointer to click with
  x11-apps xserver-xephyr sway grim wayvnc
  # an X server whose dummy outputs RandR plugs in and out as monitors (two monitors at once)
  xserver-xorg-core xserver-xorg-video-dummy
  # update signatures made at test time
  minisign
  # page tests
  chromium
  # desktop entry, AppStream and Debian package: build, validate, install into a throw-away root
  desktop-file-utils appstream dpkg-dev file fakeroot lintian
)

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

if ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf8'; then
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
