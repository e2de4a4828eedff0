#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, saying
# how long each stage took (scripts/stages.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/stages.sh

# The tests of the database server run against a private PostgreSQL
# cluster of this run, stopped and removed however the run ends.
pg_dir=
stop_cluster() { [ -z "$pg_dir" ] || ./scripts/pg_cluster.sh stop "$pg_dir" || true; }
trap 'stop_cluster; stage_summary' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

stage "packages" ./scripts/deps.sh
. scripts/build_options.sh
build=${BUILD_DIR:-build}
build_options "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${build_options[@]}" >/dev/null
stage "build" cmake --build "$build" -j"$(nproc)"

pg_dir=$(mktemp -d /tmp/velmori-pg.XXXXXX)
# Stopped by the trap below, or by its watcher should this script be killed.
VELMORI_TEST_PG=$(./scripts/pg_cluster.sh start "$pg_dir" --until-gone $$)
export VELMORI_TEST_PG
export PGPASSFILE=$pg_dir/pgpass
# The tests' connections to that cluster wait up to a minute where the
# programs' own wait is 10 s: on a busy machine the server can take longer
# to answer. A test of the waits names its own in the URI, which this
# default does not change.
export PGCONNECT_TIMEOUT=60
echo "PostgreSQL tests on $VELMORI_TEST_PG"

# A test's time limit catches a hang, never a slow machine: at a load of
# 50 the office's tests took four times as long as at 10.
stage "tests" ctest --test-dir "$build" --output-on-failure -j"$(test_jobs)" --timeout 1200

# Then every parser of outside input under the fuzzer for a few seconds
# (FUZZ_SECONDS each, 5 by default), and the suite again with the
# sanitizers watching; each script times its own stages.
./scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
./scripts/sanitize.sh
