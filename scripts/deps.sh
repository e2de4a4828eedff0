#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run,
# and only those that are missing. Safe to run again.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # databases
  libsqlite3-dev sqlite3
  # message boxes of the batch programs
  qt6-base-dev
  # ODBC tags; the tests reach a SQLite file through its ODBC driver
  unixodbc-dev unixodbc libsqliteodbc
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
