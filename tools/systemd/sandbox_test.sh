#!/usr/bin/env bash
# The demonstration plant's programs under their units' sandbox: the
# engine's minutes, an hour of the schedule (fivecount, halfcount, 集計 with
# its EXCEL link tags through the office, and the ODBC tag), snapcount, and
# autoprint's sheets as PDF files and its CSV files, each run by
# sandbox_exec.py with the restrictions of its own unit as the folder's
# account. The error log stays empty, the link tags are filled and the
# sheets made. sandbox_exec.py says on standard error what it cannot apply
# without systemd. Needs root and mount namespaces; exit 77 (skipped)
# without.
#
#   sandbox_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=testsupport/root_work.sh
. "$here/../../testsupport/root_work.sh"
needs_root_namespace
command -v systemd-analyze >/dev/null || skip "systemd-analyze is missing"

root_work "$build" sandbox-test
inst=$work/plant
demo=$work/demo
"$build/bin/mkinstall" "$inst" >/dev/null
export ODBCSYSINI=$demo ODBCINI=$demo/odbc.ini
"$inst/demo-setup" fill "$inst" "$demo" "2024/01/15 00:00" >/dev/null
# The folder's account, as velmori-units puts it into the drop-ins; the
# printing and CSV folders and the ODBC file lie outside the installation,
# as the drop-in's ReadWritePaths= would add them.
account=daemon
home=$(getent passwd "$account" | cut -d: -f6) # as systemd sets it for User=
chown -R "$account:" "$inst" "$demo"

as_unit() {
  local unit=$1
  shift
  python3 "$here/sandbox_exec.py" "$here/velmori-$unit@.service" "$inst" "$account" \
    --writable "$demo" -- env HOME="$home" ODBCSYSINI="$ODBCSYSINI" ODBCINI="$ODBCINI" "$@"
}
as_unit engine "$inst/standin-engine" write "$inst" "2024/01/15 00:00" "2024/01/15 01:05" >/dev/null
as_unit hourly "$inst/demo-setup" replay "$inst" "2024/01/15 00:05" "2024/01/15 01:00" >/dev/null
# The replay runs fivecount under 集計's unit; its own unit, which also
# refuses writable code, takes the next slot.
as_unit fivecount env VELMORI_NOW="2024/01/15 01:05:00" "$inst/fivecount"
as_unit snapcount env VELMORI_NOW="2024/01/15 01:05:00" "$inst/snapcount"
as_unit autoprint "$inst/demo-setup" print "$inst" "2024/01/16 06:30:00" >/dev/null

slot=$(sqlite3 "$inst/LX_DataBase/LXData.mdb" "SELECT COUNT(*) FROM D_5DAT WHERE DATE LIKE '%01:05%'")
((slot > 0)) || fail "fivecount made no rows of the slot to 01:05: $(sqlite3 "$inst/LX_DataBase/LXData.mdb" "SELECT DISTINCT DATE FROM D_5DAT ORDER BY DATE DESC LIMIT 3")"
logged=$(cat "$inst"/LXLOG/* 2>/dev/null || true)
[ -z "$logged" ] || fail "the error log: $(iconv -f CP932 -t UTF-8 <<<"$logged" || echo "$logged")"
db() { sqlite3 "$inst/LX_DataBase/LXData.mdb" "ATTACH '$inst/LX_DataBase/Velmori.mdb' AS m; $1"; }
links=$(db "SELECT COUNT(*) FROM D_DDAT d JOIN m.M_TAG t ON t.TAG_ID = d.TAG_ID
            WHERE t.\"P種別\" = 7 AND d.DATA_1 IS NOT NULL AND d.DATA_1 <> ''")
((links == 2)) || fail "$links of the 2 link tags have their hour"
hours=$(db "SELECT COUNT(*) FROM D_DDAT WHERE DATA_1 IS NOT NULL AND DATA_1 <> ''")
((hours > 10)) || fail "the hour made $hours hourly cells"
pdfs=$(find "$demo/PDF" -name '*.pdf' -size +1k | wc -l)
csvs=$(find "$demo/CSV" -type f | wc -l)
((pdfs > 0 && csvs > 0)) || fail "autoprint made $pdfs sheets and $csvs CSV files"
echo "under the units' sandbox: an hour with $hours cells, both link tags, $pdfs sheets, $csvs CSV files"
