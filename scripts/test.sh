#!/usr/bin/env bash
# Builds Velumetra with sanitizers and runs every test: unit, page and end-to-end.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
# The authorisation prompt cannot be answered here: the test build runs a stand-in.
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVELUMETRA_SANITIZE=ON -DVELUMETRA_WERROR=ON \
  -DVELUMETRA_AUTHORISATION_PROGRAM="$PWD/build/test/tests/stand_in_pkexec" >/dev/null
cmake --build build/test -j"$(nproc)"
cd build/test
ctest --output-on-failure -j"$(nproc)" "$@"
