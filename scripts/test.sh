#!/usr/bin/env bash
# Builds Velumetra with sanitizers and runs every test: unit, page and end-to-end;
# also builds what users run (Release, warnings as errors) and runs the start-up
# and page-serving tests and the Debian package tests on it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --test
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# The authorisation prompt cannot be answered here: the test build runs a stand-in.
# Only the programs: they hold every line that ships. The package test installs from this
# tree, so installing must not build the rest of it (its tests and fuzz targets) again.
cmake -S . -B build/release-test -DCMAKE_BUILD_TYPE=Release -DVELUMETRA_WERROR=ON -DVELUMETRA_TESTS=ON \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" >/dev/null
cmake --build build/release-test -j"$(nproc)" --target velumetra velumetra_broken_context velumetra_documents \
  velumetra_catalogues
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVELUMETRA_SANITIZE=ON -DVELUMETRA_WERROR=ON \
  -DVELUMETRA_RELEASE_BUILD_DIR="$PWD/build/release-test" \
  -DVELUMETRA_AUTHORISATION_PROGRAM="$PWD/build/test/tests/stand_in_pkexec" >/dev/null
cmake --build build/test -j"$(nproc)"
cd build/test
ctest --output-on-failure -j"$(nproc)" "$@"
