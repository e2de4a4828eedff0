#!/usr/bin/env bash
# The soak: a stretch of plant time replayed on two demonstration
# installations, undisturbed and with seeded random faults (programs
# killed and stopped mid-run, two copies at once, the online copy and the
# compaction of 設定 during an hourly run, a full disk), the slots left
# undone run again, and everything the runs leave compared. Prints what it
# injected, what it ran again and every difference; exit status 1 on any.
#
#   scripts/soak.sh                       four plant hours, seed 1 (the short form)
#   scripts/soak.sh --days 2 --seed 7     two plant days
#   scripts/soak.sh --work soak/ ...      keep both installations in soak/
#   scripts/soak.sh --database ...        both installations' databases on a
#                                         private durable PostgreSQL server
#                                         (pg_cluster.sh --durable, each in a
#                                         database of its own, stopped and
#                                         removed however the soak ends), with
#                                         the server's faults beside the
#                                         programs': an immediate and a fast
#                                         restart during runs, each checked
#                                         with pg_amcheck, a table lock held
#                                         past the programs' lock wait, the
#                                         server process of a run stopped
#                                         (SIGSTOP; the run must give up in
#                                         its bound, flag down, slot logged),
#                                         VACUUM and 設定's copy and
#                                         compaction while runs write; the
#                                         schemas compared on the server and
#                                         through 設定's copy into files
#
# Other options: --start 'yyyy/mm/dd hh:nn', --hours N, --rate P (the
# chance of a further fault at each start), --no-mount (no full disk).
# Uses the programs built in $BUILD_DIR (build/ by default); the full disk
# needs the right to mount a tmpfs (root), and is left out with a line
# saying so where that is refused.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
for p in 集計 fivecount halfcount snapcount autoprint mkinstall demo-setup standin-engine db-maint; do
  [[ -x $build/bin/$p ]] || { echo "soak: $build/bin/$p is not built" >&2; exit 2; }
done
command -v pdftotext >/dev/null || { echo "soak: pdftotext (poppler-utils) is missing" >&2; exit 2; }
# Without a PostgreSQL server to start, the server's soak is skipped (77,
# as the test runner takes it).
if [[ " $* " == *" --database "* ]] &&
  ! compgen -G "/usr/lib/postgresql/*/bin/initdb" >/dev/null; then
  echo "soak: skipped: no PostgreSQL server found (Debian package postgresql)"
  exit 77
fi
exec python3 scripts/soak.py --bin "$build/bin" "$@"
