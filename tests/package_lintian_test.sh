#!/usr/bin/env bash
# The .deb of a build's programs as Debian's lintian sees it: no error and
# no warning but those the package overrides, each override with its reason
# in a comment above it, no override left that nothing needs, and programs
# with every hardening of Debian's build flags (whose tags are information).
#
#   package_lintian_test.sh BUILD_DIR CPACK
set -euo pipefail
# shellcheck source=tests/package_work.sh
. "$(dirname "$0")/package_work.sh"
command -v lintian >/dev/null || fail "lintian is missing (scripts/deps.sh installs it)"
package_work "$1" "$2"

lintian --display-info --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.log")"
! grep -E '^[EW]: |^I: [^ ]+ hardening-|unused-override|mismatched-override' "$work/lintian.log" ||
  fail "lintian found the above"

# Every override has its reason: a comment right above it, or above the
# overrides of a group that shares it.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/velmori >"$work/overrides"
awk '/^#/ { why = 1; next }
     /^[ \t]*$/ { why = 0; next }
     !why { print "no reason given: " $0; bad = 1 }
     END { exit bad }' "$work/overrides" || fail "an override without its reason"
echo "lintian: $(basename "$deb") has nothing unexplained ($(grep -c '^[^#]' "$work/overrides") overrides)"
