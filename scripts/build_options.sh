# shellcheck shell=bash
# Sourced by the scripts that configure a build folder (test.sh, fuzz.sh,
# sanitize.sh): the options they share.
#
#   build_options DIR    sets the array build_options for `cmake -S . -B DIR`
#
# Ninja: a build of an unchanged tree is near-instant with it (0.3 s
# against 16 s and more with Make on the shared development machine), and
# it keeps every core busy across folders. A folder Make configured keeps
# Make, since CMake refuses to change a folder's generator. ccache: a
# folder made anew, or a change to one header, compiles only what
# changed since the compiler last saw it.
build_options() {
  build_options=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  if [ ! -f "$1/CMakeCache.txt" ]; then
    build_options+=(-G Ninja)
  fi
}
