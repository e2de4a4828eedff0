#!/usr/bin/env bash
# The template units as systemd reads them for an installation that
# velmori-units put on the schedule: `systemd-analyze verify` has nothing
# to say of any of them, the units run as the folder's account and may
# write the raw folder its LX_RawData leads to and the folder of its PDF
# files, the hourly timer keeps [Nippou] Minute and the autoprint timer
# runs at ten past [Teiji] Hour; "99" takes the hourly timer off the
# schedule. systemd need not run: verify reads the units beneath a root of
# their own (--root), with the manager's targets copied there. Exit 77
# (skipped) without systemd-analyze.
#
#   units_test.sh BIN_DIR VELMORI_UNITS   (the programs of a build, with
#                                          mkinstall, and velmori-units)
set -euo pipefail
bin=$1
velmori_units=$2
here=$(cd "$(dirname "$0")" && pwd)
command -v systemd-analyze >/dev/null || {
  echo "systemd-analyze is missing: skipped"
  exit 77
}
root=$(mktemp -d)
trap 'rm -rf -- "$root"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$root/lib/systemd" "$root/usr/lib/systemd/system"
cp -a /lib/systemd/system "$root/lib/systemd/"
cp "$here"/velmori-*@.service "$here"/velmori-*@.timer "$root/usr/lib/systemd/system/"
folder=/srv/my\ plant
"$bin/mkinstall" "$root$folder" >/dev/null
ln -s standin-engine "$root$folder/LXEngine" # as the demonstration has it
# A raw folder elsewhere, as a moved installation's: the units may write it.
mkdir -p "$root/srv/raw data"
rmdir "$root$folder/LX_RawData"
ln -s "/srv/raw data" "$root$folder/LX_RawData" # as seen from the root

if [ "$(id -u)" -eq 0 ]; then
  # The programs never run as root: a folder of root's is refused.
  if "$velmori_units" --root "$root" "$folder" 2>/dev/null; then
    fail "a folder of root's was put on the schedule"
  fi
  [ ! -e "$root/etc/systemd/system" ] || fail "a refused folder left units behind"
  chown -R daemon:daemon "$root$folder" "$root/srv/raw data"
fi
uid=$(stat -c %u "$root$folder")
gid=$(stat -c %g "$root$folder")

# The key as a person may have typed it: another case, blanks, no zero.
sed -i 's/^Minute=01\r$/ minute = 7 \r/; s/^Hour=0\r$/Hour=18\r/' "$root$folder/VELMORI.ini"
grep -q '^ minute = 7 ' "$root$folder/VELMORI.ini" || fail "no [Nippou] Minute to change"
grep -q '^Hour=18' "$root$folder/VELMORI.ini" || fail "no [Teiji] Hour to change"
sed -i 's|^Drv=\r$|Drv=/srv/pdf/\r|' "$root$folder/VELMORI.ini"
grep -q '^Drv=/srv/pdf/' "$root$folder/VELMORI.ini" || fail "no [Printer] Drv to change"
said=$("$velmori_units" --root "$root" "$folder" 2>&1) || fail "velmori-units: $said"

instance=$(systemd-escape --path "$folder")
etc=$root/etc/systemd/system
grep -qx 'OnCalendar=\*:07' "$etc/velmori-hourly@$instance.timer.d/velmori-units.conf" ||
  fail "the hourly timer does not run at minute 07"
grep -qx 'OnCalendar=\*-\*-\* 18:10' "$etc/velmori-autoprint@$instance.timer.d/velmori-units.conf" ||
  fail "the autoprint timer does not run at 18:10"
units=()
for unit in fivecount hourly snapcount autoprint; do
  [ -L "$etc/timers.target.wants/velmori-$unit@$instance.timer" ] || fail "$unit's timer not enabled"
  units+=("velmori-$unit@$instance.service" "velmori-$unit@$instance.timer")
done
units+=("velmori-engine@$instance.service" "velmori-enginewatch@$instance.service")
for unit in "${units[@]}"; do
  [[ $unit == *.timer ]] && continue
  # The account last, by number: no line before it can set another.
  tail -n 2 "$etc/$unit.d/velmori-units.conf" | tr '\n' ' ' | grep -qx "User=$uid Group=$gid " ||
    fail "$unit does not run as user $uid, group $gid"
  grep -qx 'ReadWritePaths="-/srv/raw data"' "$etc/$unit.d/velmori-units.conf" ||
    fail "$unit may not write the raw folder the link leads to"
  grep -qx 'ReadWritePaths="-/srv/pdf"' "$etc/$unit.d/velmori-units.conf" ||
    fail "$unit may not write the folder of the PDF files"
done

# Any word of verify's (an unknown key, a program that is not there) is a
# fault.
said=$(systemd-analyze verify --root="$root" --man=no "${units[@]}" 2>&1) || fail "verify: $said"
[ -z "$said" ] || fail "verify: $said"
echo "verified: ${units[*]}"

# "99": the hourly timer is taken off the schedule, its drop-in with it.
sed -i 's/^ minute = 7 \r$/Minute=99\r/' "$root$folder/VELMORI.ini"
said=$("$velmori_units" --root "$root" "$folder" 2>&1) || fail "velmori-units: $said"
[ ! -e "$etc/timers.target.wants/velmori-hourly@$instance.timer" ] || fail "the hourly timer is still enabled"
[ ! -e "$etc/velmori-hourly@$instance.timer.d/velmori-units.conf" ] || fail "the hourly timer keeps its minute"
[ -L "$etc/timers.target.wants/velmori-autoprint@$instance.timer" ] || fail "autoprint's timer not enabled"
