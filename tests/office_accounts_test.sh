#!/usr/bin/env bash
# An hour of the demonstration plant with its EXCEL link tags run as root on
# one installation, then as another account on a second: the second
# account's office comes up and fills the link tags. An office run as root
# with the programs' umask once left the system's shared extension cache
# and font caches root's alone, and every office of another account then
# aborted. Nothing the office would share with other accounts is written:
# the system's extension cache, font cache and the office's own folders
# stay as they were.
#
# The system's folders are replaced for the test by copies in a mount
# namespace of its own, so a fault cannot reach the machine's offices.
# Needs root and mount namespaces; exit 77 (skipped) without.
#
#   office_accounts_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
# shellcheck source=testsupport/root_work.sh
. "$(dirname "$0")/../testsupport/root_work.sh"
shared=(/var/spool/libreoffice /var/lib/libreoffice /var/cache/fontconfig)

if [ "${OFFICE_ACCOUNTS_TEST_INSIDE:-}" != 1 ]; then
  needs_root_namespace
  OFFICE_ACCOUNTS_TEST_INSIDE=1 exec unshare --mount --propagation private "$0" "$@"
fi

root_work "$build" office-accounts
for folder in "${shared[@]}"; do
  [ -d "$folder" ] || continue
  copy=$work/system${folder//\//_}
  cp -a "$folder" "$copy"
  mount --bind "$copy" "$folder"
done
listing() { find "${shared[@]}" -printf '%m %u %p\n' 2>/dev/null | LC_ALL=C sort; }
before=$(listing)

# An hour of the demonstration plant in a new installation, as scripts/demo.sh
# runs it, by the account that owns it.
hour() {
  local inst=$1 account=$2
  "$build/bin/mkinstall" "$inst" >/dev/null
  "$inst/demo-setup" fill "$inst" "$inst.demo" "2024/01/15 00:00" >/dev/null
  "$inst/standin-engine" write "$inst" "2024/01/15 00:00" "2024/01/15 01:05" >/dev/null
  chown -R "$account:" "$inst" "$inst.demo"
  setpriv --reuid="$account" --regid="$account" --clear-groups \
    env HOME=/nonexistent ODBCSYSINI="$inst.demo" ODBCINI="$inst.demo/odbc.ini" \
    "$inst/demo-setup" replay "$inst" "2024/01/15 00:05" "2024/01/15 01:00" >/dev/null
}
links() {
  sqlite3 "$1/LX_DataBase/LXData.mdb" "ATTACH '$1/LX_DataBase/Velmori.mdb' AS m;
    SELECT COUNT(*) FROM D_DDAT d JOIN m.M_TAG t ON t.TAG_ID = d.TAG_ID
    WHERE t.\"P種別\" = 7 AND d.DATA_1 IS NOT NULL AND d.DATA_1 <> ''"
}

hour "$work/root" root
[ "$(links "$work/root")" = 2 ] || fail "root's hour left its link tags empty"
hour "$work/plant" daemon
logged=$(cat "$work/plant"/LXLOG/* 2>/dev/null || true)
[ -z "$logged" ] || fail "the other account's error log: $(iconv -f CP932 -t UTF-8 <<<"$logged")"
[ "$(links "$work/plant")" = 2 ] || fail "the other account's link tags are empty"
diff <(echo "$before") <(listing) >&2 || fail "the office changed the system's folders (< before, > after)"
echo "root's office, then another account's: both computed the link tags, the system's folders untouched"
