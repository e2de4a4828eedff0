#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600

# Then every parser of outside input under the fuzzer for a few seconds
# (FUZZ_SECONDS each, 5 by default), and the whole suite again with the
# sanitizers watching.
./scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
./scripts/sanitize.sh
