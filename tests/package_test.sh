#!/usr/bin/env bash
# The .deb from the programs of a build: made by cpack, unpacked into a
# root of its own with dpkg -x, its mkinstall (on PATH there) makes an
# installation that holds the same files with the same modes as one that
# the build's mkinstall makes, but the demonstration's tools, which the
# package leaves out; and one hour of the demonstration plant, set up and
# fed by the build's tools, runs on it with an empty error log.
#
#   package_test.sh BUILD_DIR CPACK
set -euo pipefail
# shellcheck source=tests/package_work.sh
. "$(dirname "$0")/package_work.sh"
package_work "$1" "$2"
dpkg-deb -f "$deb" Depends | grep -q 'libsqlite3-0' ||
  fail "the package's dependencies lack the libraries the programs load: $(dpkg-deb -f "$deb" Depends)"
# Only the EXCEL link tags need the office: a plant without them installs
# without it.
if dpkg-deb -f "$deb" Depends | grep -q libreoffice ||
  ! dpkg-deb -f "$deb" Recommends | grep -q 'libreoffice-calc-nogui'; then
  fail "the office is to be recommended, not depended on: $(dpkg-deb -f "$deb" Depends Recommends)"
fi
dpkg -x "$deb" "$work/root"
for f in usr/bin/mkinstall usr/sbin/velmori-units usr/lib/velmori/LX_Format/DFmt_A3.fed \
  usr/lib/systemd/system/velmori-fivecount@.timer usr/share/doc/velmori/README.md; do
  [ -e "$work/root/$f" ] || fail "the package holds no /$f"
done
demo_tools='standin-engine|demo-setup|db-maint'
for f in ${demo_tools//|/ }; do
  [ ! -e "$work/root/usr/lib/velmori/$f" ] || fail "the package holds the demonstration's $f"
done

PATH=$work/root/usr/bin:$PATH mkinstall "$work/packaged" >/dev/null
"$build/bin/mkinstall" "$work/built" >/dev/null
tree() { (cd "$1" && find . -printf '%y %m %p\n' | LC_ALL=C sort); }
diff <(tree "$work/built" | grep -Ev " \./($demo_tools)\$") <(tree "$work/packaged") ||
  fail "the package's installation differs from the build's (< build, > package)"

# One hour of the demonstration plant, as scripts/demo.sh runs it.
inst=$work/packaged
export ODBCSYSINI=$work/demo ODBCINI=$work/demo/odbc.ini
"$build/bin/demo-setup" fill "$inst" "$work/demo" "2024/01/15 00:00" >/dev/null
"$build/bin/standin-engine" write "$inst" "2024/01/15 00:00" "2024/01/15 01:05" >/dev/null
"$build/bin/demo-setup" replay "$inst" "2024/01/15 00:05" "2024/01/15 01:00" >/dev/null
logged=$(cat "$inst"/LXLOG/* 2>/dev/null || true)
[ -z "$logged" ] || fail "the error log: $logged"
hours=$(sqlite3 "$inst/LX_DataBase/LXData.mdb" \
  "SELECT COUNT(*) FROM D_DDAT WHERE DATA_1 IS NOT NULL AND DATA_1 <> ''")
slots=$(sqlite3 "$inst/LX_DataBase/LXData.mdb" "SELECT COUNT(DISTINCT DATE) FROM D_5DAT")
((hours > 0 && slots >= 12)) || fail "the hour made $hours hourly cells and $slots 5-minute slots"
echo "package $(basename "$deb"): the installation as the build's, an hour with an empty log"
