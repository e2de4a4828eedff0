#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
. scripts/build_options.sh
build=${BUILD_DIR:-build}
build_options "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${build_options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

# The tests of the database server run against a private PostgreSQL
# cluster of this run, stopped and removed however the run ends.
pg_dir=$(mktemp -d /tmp/velmori-pg.XXXXXX)
stop_cluster() { ./scripts/pg_cluster.sh stop "$pg_dir" || true; }
trap stop_cluster EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
VELMORI_TEST_PG=$(./scripts/pg_cluster.sh start "$pg_dir")
export VELMORI_TEST_PG
export PGPASSFILE=$pg_dir/pgpass
echo "PostgreSQL tests on $VELMORI_TEST_PG"

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600

# Then every parser of outside input under the fuzzer for a few seconds
# (FUZZ_SECONDS each, 5 by default), and the whole suite again with the
# sanitizers watching.
./scripts/fuzz.sh "${FUZZ_SECONDS:-5}"
./scripts/sanitize.sh
