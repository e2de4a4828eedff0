#!/usr/bin/env bash
# Every template unit of a program rates at most 4.9 ("OK") by systemd's
# security review, read as systemd reads the file (no manager need run).
# A unit loosened past it fails with the review's lines that cost the
# most. Exit 77 (skipped) without systemd-analyze.
#
#   security_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v systemd-analyze >/dev/null || {
  echo "systemd-analyze is missing: skipped"
  exit 77
}
# --threshold is the exposure in tenths: 49 for 4.9.
review() { systemd-analyze security --offline=true --threshold=49 --no-pager "$1" 2>&1; }

# The review itself must tell: a unit with no more than the folder
# writable and no new privileges rates far above.
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
printf '[Service]\nExecStart=/bin/true\nUMask=0027\nProtectSystem=strict\nPrivateTmp=yes\nNoNewPrivileges=yes\n' \
  >"$work/thin@.service"
if review "$work/thin@.service" >/dev/null; then
  echo "FAIL: the review passes a unit with no sandbox: $(review "$work/thin@.service" | tail -1)" >&2
  exit 1
fi

status=0
for unit in "$here"/velmori-*@.service; do
  if said=$(review "$unit"); then
    echo "$(basename "$unit"): ${said##*: }"
  else
    echo "FAIL: $(basename "$unit") rates above 4.9:" >&2
    grep -e '✗' -e 'Overall' <<<"$said" >&2 || echo "$said" >&2
    status=1
  fi
done
exit "$status"
