#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run,
# and only those that are missing. Safe to run again.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config
  # the build tool and compiler cache of the test command (scripts/build_options.sh)
  ninja-build ccache
  # fuzz targets (scripts/fuzz.sh): clang with the libFuzzer and sanitizer
  # runtimes
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # databases
  libsqlite3-dev sqlite3
  # the database server an installation may keep its databases on: libpq
  # for the programs, a server and psql for the tests' private cluster, and
  # openssl for the certificates of its TLS variant
  libpq-dev postgresql openssl
  # ip and tc, for the tests' hosts of their own in network namespaces and
  # a client's link to the server pulled there (testsupport/link_cut_proxy.h)
  iproute2
  # the desktop programs and the message boxes of the batch programs, in
  # Japanese; a virtual display to try the windows for real, and a hand on
  # its keyboard for the pictures of them (scripts/screenshots.sh)
  qt6-base-dev qt6-translations-l10n xvfb xauth xdotool
  # ODBC tags; the tests reach a SQLite file through its ODBC driver
  unixodbc-dev unixodbc libsqliteodbc
  # EXCEL link tags: a headless office computes the workbook; the SDK
  # brings the UNO headers, cppumaker and the link libraries
  libreoffice-calc-nogui libreoffice-dev
  # report print engine: PDF through cairo and Pango with Japanese fonts,
  # handed to CUPS; poppler's tools read the PDFs back in the tests
  libcairo2-dev libpango1.0-dev libcups2-dev fonts-ipaexfont-gothic fonts-ipaexfont-mincho
  poppler-utils
  # a print queue that writes PDF files, for the end-to-end print run
  cups printer-driver-cups-pdf
  # the power-cut file system of the crash tests (testsupport/power_cut.h)
  # is a FUSE 3 file system
  libfuse3-dev fuse3
  # the OPC UA server of the tests runs on Node.js (node-opcua from npm)
  nodejs
  # systemd-analyze, which reads the plant's units in their test
  # (tools/systemd); dpkg-shlibdeps and file, with which CPack finds the
  # .deb's dependencies
  systemd dpkg-dev file
  # lintian, which reads the .deb in its test (Package.LintianFindsNothingUnexplained)
  lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Some builds of nodejs bring npm along (and refuse Debian's package of it).
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
