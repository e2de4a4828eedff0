#!/usr/bin/env bash
# Builds the whole project, its programs and its tests with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test. The
# programs that the whole-program tests start are the sanitized ones too.
# Reports go to files, so a report from a program that a test expects to
# fail is not lost in the test's output; any report fails the run.
# scripts/sanitizer/ holds what is not counted: leaks and checks inside
# libraries outside the project (fontconfig, the ODBC driver, the office's
# UNO bridge).
#
# ASAN_BUILD_DIR names the build folder (build-asan); JOBS the parallel
# jobs (all cores); BUILD_DIR the plain build (build), whose OPC UA test
# server packages are taken along.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build=${ASAN_BUILD_DIR:-build-asan}
jobs=${JOBS:-$(nproc)}
. scripts/build_options.sh
build_options "$build"
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${build_options[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$jobs"
# The OPC UA test server's npm packages: the plain build's (BUILD_DIR), when
# it has them, rather than a second download.
plain=${BUILD_DIR:-build}
if [ -d "$plain/opcua-server/node_modules" ] && [ ! -e "$build/opcua-server" ]; then
  cp -a "$plain/opcua-server" "$build/opcua-server"
fi

here=$(pwd)
reports="$here/$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# Full unwinding on allocation, so a leak inside a library without frame
# pointers is still traced to the library and can be matched.
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitizer/leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1:suppressions=$here/scripts/sanitizer/ubsan.supp"

status=0
# The soak replays hours of plant time with the programs this suite runs
# sanitized anyway; under the sanitizers it would take several times as
# long, so it runs in the plain pass only.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 900 -E '^Soak\.(FourPlantHours|DatabaseServerFourPlantHours)' || status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:" >&2
  for f in "$reports"/*; do
    echo "--- $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit "$status"
