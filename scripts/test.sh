#!/usr/bin/env bash
# Builds Velumetra with sanitizers and runs every test: unit, page and end-to-end.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVELUMETRA_SANITIZE=ON -DVELUMETRA_WERROR=ON >/dev/null
cmake --build build/test -j"$(nproc)"
cd build/test
ctest --output-on-failure -j"$(nproc)" "$@"
