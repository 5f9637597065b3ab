#!/usr/bin/env bash
# Builds Velumetra and starts it on the current X display.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${DISPLAY:-}" ]]; then
  echo "No X display: DISPLAY is not set. Start Velumetra from a graphical session" \
       "(or under Xvfb: xvfb-run -a scripts/run.sh)." >&2
  exit 1
fi
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELUMETRA_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
exec build/release/shell/velumetra
