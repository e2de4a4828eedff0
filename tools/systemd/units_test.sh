#!/usr/bin/env bash
# The template units as systemd reads them for an installation that
# velmori-units put on the schedule: `systemd-analyze verify` has nothing
# to say of any of them, the units run as the folder's account and may
# write the raw folder its LX_RawData leads to, and the hourly timer keeps
# [Nippou] Minute. systemd need not run: verify reads the units beneath a
# root of their own (--root), with the manager's targets copied there.
# Exit 77 (skipped) without systemd-analyze.
#
#   units_test.sh BIN_DIR     (the programs of a build, with mkinstall)
set -euo pipefail
bin=$1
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
ln -s "$root/srv/raw data" "$root$folder/LX_RawData"

if [ "$(id -u)" -eq 0 ]; then
  # The programs never run as root: a folder of root's is refused.
  if "$here/velmori-units" --root "$root" "$folder" 2>/dev/null; then
    fail "a folder of root's was put on the schedule"
  fi
  [ ! -e "$root/etc/systemd/system" ] || fail "a refused folder left units behind"
  chown -R daemon:daemon "$root$folder" "$root/srv/raw data"
fi
account=$(stat -c %U "$root$folder")

# The key as a person may have typed it: another case, blanks, no zero.
sed -i 's/^Minute=01\r$/ minute = 7 \r/' "$root$folder/VELMORI.ini"
grep -q '^ minute = 7 ' "$root$folder/VELMORI.ini" || fail "no [Nippou] Minute to change"
"$here/velmori-units" --root "$root" "$folder" >/dev/null 2>&1

instance=$(systemd-escape --path "$folder")
etc=$root/etc/systemd/system
grep -qx 'OnCalendar=\*:07' "$etc/velmori-hourly@$instance.timer.d/velmori-units.conf" ||
  fail "the hourly timer does not run at minute 07"
units=()
for unit in fivecount hourly snapcount autoprint; do
  [ -L "$etc/timers.target.wants/velmori-$unit@$instance.timer" ] || fail "$unit's timer not enabled"
  units+=("velmori-$unit@$instance.service" "velmori-$unit@$instance.timer")
done
units+=("velmori-engine@$instance.service" "velmori-enginewatch@$instance.service")
for unit in "${units[@]}"; do
  [[ $unit == *.timer ]] && continue
  grep -qx "User=$account" "$etc/$unit.d/velmori-units.conf" || fail "$unit does not run as $account"
  grep -qx 'ReadWritePaths="-/srv/raw data"' "$etc/$unit.d/velmori-units.conf" ||
    fail "$unit may not write the raw folder the link leads to"
done

# Any word of verify's (an unknown key, a program that is not there) is a
# fault.
said=$(systemd-analyze verify --root="$root" --man=no "${units[@]}" 2>&1) || fail "verify: $said"
[ -z "$said" ] || fail "verify: $said"
echo "verified: ${units[*]}"
