# shellcheck shell=bash
# Sourced by the package's tests: the package of a build's programs, made
# by cpack into a work folder of the test's own, removed on exit.
#
#   package_work BUILD_DIR CPACK   sets build, work and deb, and fail()
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

package_work() {
  build=$(cd "$1" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf -- "$work"' EXIT
  "$2" --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
  deb=$(echo "$work"/deb/velmori_*.deb)
  [ -f "$deb" ] || fail "no package in $work/deb"
}
