#!/usr/bin/env bash
# Installs the test server's npm packages into CACHE (in the build folder)
# unless the packages of this package.json are there already. Tests run
# side by side, so the install is done under a lock, once.
#
#   tests/opcua_server/prepare.sh CACHE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=$1
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ -d "$cache/node_modules" ] && cmp -s "$here/package.json" "$cache/.installed" 2>/dev/null; then
  exit 0
fi
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/deps.sh" >&2; exit 1; }
done
cp "$here/package.json" "$cache/package.json"
npm install --prefix "$cache" --no-audit --no-fund --no-package-lock --omit=dev --loglevel=error
cp "$here/package.json" "$cache/.installed"
