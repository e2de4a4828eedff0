#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and runs each for a bounded
# time over a copy of its seed corpus, so the committed seeds never grow.
# A crash, a sanitizer report or a broken property fails the run; the input
# that caused it is kept in <build>/fuzz-artifacts/.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]
#
# SECONDS per target, 5 by default; TARGETs such as formula_fuzz, all by
# default. FUZZ_BUILD_DIR names the build folder (build-asan, which the
# sanitizer pass shares: scripts/build_options.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
seconds=${1:-5}
(($# > 0)) && shift
build=${FUZZ_BUILD_DIR:-build-asan}
. scripts/build_options.sh
. scripts/stages.sh
sanitized_options "$build"

cmake -S . -B "$build" "${sanitized_options[@]}" >/dev/null
stage "fuzzers: build" cmake --build "$build" --target velmori_fuzzers -j"$(nproc)"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in fuzz/*_fuzz.cc; do
    targets+=("$(basename "$src" .cc)")
  done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"; stage_summary' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The targets that read files write one per input: keep them in memory.
scratch=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=/dev/shm
fi

failed=()
fuzz_start=$SECONDS
stage_begin "fuzzers: run"
for t in "${targets[@]}"; do
  corpus="$work/corpus-$t"
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$t" ]; then
    cp -r "fuzz/corpus/$t/." "$corpus/"
  fi
  dict=()
  if [ -f "fuzz/$t.dict" ]; then
    dict=(-dict="fuzz/$t.dict")
  fi
  log="$work/$t.log"
  if TMPDIR="$scratch" "$build/fuzz-bin/$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$t-" "${dict[@]}" "$corpus" \
    >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
    echo "fuzz $t: ${runs:-?} runs in ${seconds} s, $cov, no failure"
  else
    echo "fuzz $t: FAILED" >&2
    tail -n 80 "$log" >&2
    failed+=("$t")
  fi
done

stage_end "fuzzers: run" "$fuzz_start" "${#failed[@]}"
if ((${#failed[@]})); then
  echo "fuzz failures: ${failed[*]} (inputs in $artifacts/)" >&2
  exit 1
fi
