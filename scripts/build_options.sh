# shellcheck shell=bash
# Sourced by the scripts that configure a build folder (test.sh, fuzz.sh,
# sanitize.sh): the options they share.
#
#   build_options DIR      sets the array build_options for `cmake -S . -B DIR`
#   sanitized_options DIR  sets sanitized_options for the clang folder of
#                          fuzz.sh and sanitize.sh (build-asan)
#   test_jobs              prints how many tests CTest runs at once
#
# Ninja: a build of an unchanged tree is near-instant with it (0.3 s
# against 16 s and more with Make on the shared development machine), and
# it keeps every core busy across folders. A folder Make configured keeps
# Make, since CMake refuses to change a folder's generator. ccache: a
# folder made anew, or a change to one header, compiles only what
# changed since the compiler last saw it.
#
# Debug information is line tables only (-g1): what a failure's trace and a
# sanitizer's report need. Full information made a library object take a
# fifth to two fifths longer to compile, and the links longer still; a
# folder of one's own configured without these options has it.
build_options() {
  build_options=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
  if [ ! -f "$1/CMakeCache.txt" ]; then
    build_options+=(-G Ninja)
  fi
}

# One clang build serves the fuzz targets and the sanitizer pass: every
# library carries the fuzzer's coverage hooks beside AddressSanitizer and
# UndefinedBehaviorSanitizer (VELMORI_FUZZ), which costs the tests a few
# per cent and saves a third whole build of the tree. Line tables are all
# a report needs, and cost far less to compile and link than full debug
# information. The flags of a folder an older script made are reset.
sanitized_options() {
  build_options "$1"
  # shellcheck disable=SC2034  # read by the script that sources this file
  sanitized_options=("${build_options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORI_FUZZ=ON
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS= -DCMAKE_CXX_FLAGS=
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG")
}

# Most tests spend their time waiting: on the programs they start, on the
# server, on the office, on a bound they check. Twice as many tests as
# cores keep the cores busy; with one per core, two cores sat half idle.
# TEST_JOBS overrides it.
test_jobs() {
  echo "${TEST_JOBS:-$((2 * $(nproc)))}"
}
