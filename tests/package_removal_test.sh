#!/usr/bin/env bash
# The .deb of a build's programs, installed by dpkg into a root of its own
# with its maintainer scripts (dpkg --root with --force-script-chrootless:
# the scripts run here with DPKG_ROOT set, as no systemd runs in the root),
# an installation made by its mkinstall and put on the schedule with
# velmori-units --root. Removing the package disables every timer and
# service of the installation; purging it leaves no unit, drop-in or enable
# link of it, but a drop-in of the administrator's own; the installation
# folder is the same throughout.
#
#   package_removal_test.sh BUILD_DIR CPACK
set -euo pipefail
# shellcheck source=tests/package_work.sh
. "$(dirname "$0")/package_work.sh"
package_work "$1" "$2"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The root's own database knows none of the packages the programs depend on.
dpkg_root() {
  local as=()
  [ "$(id -u)" -eq 0 ] || as=(--force-not-root)
  dpkg --root="$root" --force-script-chrootless --force-depends "${as[@]}" "$@" \
    >>"$work/dpkg.log" 2>&1 || fail "dpkg $*: $(cat "$work/dpkg.log")"
}
dpkg_root --install "$deb"

folder=/srv/plant
"$root/usr/bin/mkinstall" "$root$folder" >/dev/null
if [ "$(id -u)" -eq 0 ]; then
  chown -R daemon:daemon "$root$folder" # velmori-units refuses a folder of root's
fi
"$root/usr/sbin/velmori-units" --root "$root" "$folder" >"$work/units.log" 2>&1 ||
  fail "velmori-units: $(cat "$work/units.log")"
etc=$root/etc/systemd/system
instance=$(systemd-escape --path "$folder")
# The administrator's own drop-in beside one of velmori-units'.
printf '[Service]\nNice=5\n' >"$etc/velmori-autoprint@$instance.service.d/override.conf"

links() { find "$etc" -name 'velmori-*' -type l | LC_ALL=C sort; }
dropins() { find "$etc" -name velmori-units.conf | LC_ALL=C sort; }
[ "$(links | wc -l)" -eq 4 ] || fail "velmori-units enabled $(links | wc -l) units, not the four timers"
[ "$(dropins | wc -l)" -eq 8 ] || fail "velmori-units wrote $(dropins | wc -l) drop-ins, not 8"
state() { (cd "$root$folder" && find . -printf '%y %m %u %g %s %T@ %p %l\n' | LC_ALL=C sort) }
before=$(state)

dpkg_root --remove velmori
[ -z "$(links)" ] || fail "removed, the package left enabled: $(links)"
[ "$(dropins | wc -l)" -eq 8 ] || fail "removing (not purging) took drop-ins away"
[ ! -e "$root/usr/lib/velmori" ] || fail "removed, the package left /usr/lib/velmori"

dpkg_root --purge velmori
admins=$etc/velmori-autoprint@$instance.service.d
left=$(find "$root" \( -path "$root$folder" -o -path "$admins" \) -prune -o -name '*velmori*' -print)
[ -z "$left" ] || fail "purged, the package left: $left"
[ "$(ls "$admins" 2>/dev/null)" = override.conf ] ||
  fail "purging took the administrator's own drop-in, or left velmori-units' beside it"
diff <(echo "$before") <(state) || fail "the installation folder changed (< before, > after)"
echo "package $(basename "$deb"): removal disabled the schedule, purge left no drop-in"
