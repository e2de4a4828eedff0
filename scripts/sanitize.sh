#!/usr/bin/env bash
# Builds the whole project, its programs and its tests with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests (all
# but those named below). The programs that the whole-program tests start
# are the sanitized ones too.
# Reports go to files, so a report from a program that a test expects to
# fail is not lost in the test's output; any report fails the run.
# scripts/sanitizer/ holds what is not counted: leaks and checks inside
# libraries outside the project (fontconfig, the ODBC driver, libfuse, the
# office's UNO bridge).
#
# ASAN_BUILD_DIR names the build folder (build-asan); JOBS the parallel
# jobs of the build (all cores), TEST_JOBS those of the tests; BUILD_DIR the plain build (build), whose OPC UA test
# server packages are taken along.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build=${ASAN_BUILD_DIR:-build-asan}
jobs=${JOBS:-$(nproc)}
. scripts/build_options.sh
. scripts/stages.sh
trap stage_summary EXIT
sanitized_options "$build"

cmake -S . -B "$build" "${sanitized_options[@]}" >/dev/null
stage "sanitized: build" cmake --build "$build" -j"$jobs"
# The OPC UA test server's npm packages: the plain build's (BUILD_DIR), when
# it has them, rather than a second download.
plain=${BUILD_DIR:-build}
if [ -d "$plain/opcua-server/node_modules" ] && [ ! -e "$build/opcua-server" ]; then
  cp -a "$plain/opcua-server" "$build/opcua-server"
fi

# Some tests run a program as another account (nobody), whose sanitizers
# must read the suppressions and write their reports too, wherever this
# checkout lies: both go to a folder of their own in /tmp that every
# account reaches; the reports are kept in the build folder at the end.
kept="$(pwd)/$build/sanitizer-reports"
rm -rf "$kept"
shared=$(mktemp -d /tmp/velmori-sanitizer.XXXXXX)
trap 'rm -rf "$shared"; stage_summary' EXIT
cp scripts/sanitizer/leaks.supp scripts/sanitizer/ubsan.supp "$shared/"
reports="$shared/reports"
mkdir -m 1777 "$reports"
chmod 0755 "$shared"
chmod 0644 "$shared"/*.supp
# Full unwinding on allocation, so a leak inside a library without frame
# pointers is still traced to the library and can be matched.
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$shared/leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1:suppressions=$shared/ubsan.supp"

status=0
# The pass runs what the sanitizers can find something in that no other
# test of it shows them. Left to the plain pass: the soak, which replays
# hours of plant time with the programs this suite runs sanitized anyway;
# the whole-program and fault scenarios on the database server (both
# labels at once: repeated -LE options must all match), whose programs
# are those the scenarios on SQLite run here and whose time goes to the
# server, which is not ours; our side of it, the driver, runs here in the
# server tests of each folder; and the scenarios tests/CMakeLists.txt
# marks PLAIN_PASS_ONLY, which this folder does not build. The plant hour
# under the units' sandbox, too: its private /tmp hides the suppressions
# beneath $shared, so the office's own headers are reported there.
stage "sanitized: tests" ctest --test-dir "$build" --output-on-failure -j"$(test_jobs)" --timeout 900 \
  -E '^Soak\.(FourPlantHours|DatabaseServerFourPlantHours)|^SystemdUnits\.PlantHourUnderTheSandbox$' \
  -LE '^(e2e|fault)$' -LE '^server$' || status=$?
if compgen -G "$reports/*" >/dev/null; then
  cp -r "$reports" "$kept"
  echo "sanitizer reports (kept in $kept):" >&2
  for f in "$kept"/*; do
    echo "--- $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit "$status"
