#!/usr/bin/env bash
# The system end to end on a demonstration installation: installs what is
# missing, builds the programs it starts (no test), makes a fresh
# installation under demo/ (removed and made again at every run), fills it
# with a small plant, lets the stand-in collection engine write
# yesterday's and today's minute data up to now, runs the batch programs as
# the plant's scheduler does, prints yesterday's report sheets as PDF files
# and writes the CSV files.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build=${BUILD_DIR:-build}

step() { printf '\n== %s\n' "$*"; }

# Only the programs the demonstration starts, no test; the build tool's
# line per step shows how far it is.
step "building the programs the demonstration starts in $build/"
# shellcheck source=scripts/build_options.sh
. scripts/build_options.sh
build_options "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${build_options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmori_demo_programs
step "built, $SECONDS s after the start"
began=$SECONDS

# One moment for every step, so they all tell the same day.
now_s=$(date +%s)
now=$(date -d "@$now_s" '+%Y/%m/%d %H:%M:%S')
yesterday=$(date -d "@$((now_s - 86400))" '+%Y/%m/%d')

demo=$PWD/demo
inst=$demo/install
rm -rf -- "$demo"
step "a new installation in demo/install"
"$build/bin/mkinstall" "$inst" >/dev/null

step "the demonstration plant: tags, headings, report pages, printing, CSV, ODBC, EXCEL link"
# The programs reach the ODBC data source through these lists.
export ODBCSYSINI=$demo ODBCINI=$demo/odbc.ini
"$inst/demo-setup" fill "$inst" "$demo" "$yesterday 00:00"

step "the stand-in collection engine writes the minutes from $yesterday 00:00 to $now"
"$inst/standin-engine" write "$inst" "$yesterday 00:00" "$now"

step "the plant's schedule: fivecount every 5 minutes (halfcount at :00 and :30), 集計 at minute 1 of every hour"
"$inst/demo-setup" replay "$inst" "$yesterday 00:05" "$now"

step "snapcount: the hour in progress"
VELMORI_NOW="$now" "$inst/snapcount"

step "autoprint: yesterday's report sheets and CSV files"
"$inst/demo-setup" print "$inst" "$now"

step "done in $((SECONDS - began)) s after the build, $SECONDS s in all"
"$inst/demo-setup" summary "$inst" "$demo" "$yesterday"
cat <<EOF

The installation is $inst: its databases open with
  sqlite3 $inst/LX_DataBase/LXData.mdb
the stand-in engine runs live (as the collection engine, minute by minute) with
  (cd $inst && ./LXEngine)
EOF
if [ -x "$inst/設定" ]; then
  printf 'and the settings program opens (on a desktop) with\n  (cd %s && ./設定 S)\n' "$inst"
else
  cat <<EOF
The settings program and the utilities were left out of this build; with
  cmake --build $build --target velmori_programs
they are built, and the next run of this script puts them in the installation.
EOF
fi
