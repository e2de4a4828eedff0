#!/usr/bin/env bash
# pg_cluster.sh's --until-gone: a cluster whose owner is killed, however it
# is killed, is stopped by its watcher, and its folder removed; a caller
# reading the URI does not wait on the watcher.
set -euo pipefail
script=$(dirname "$0")/pg_cluster.sh
dir=$(mktemp -d /tmp/velmori-pg-owner.XXXXXX)
sleep 600 &
owner=$!
trap 'kill -KILL $owner 2>/dev/null || true; "$script" stop "$dir"' EXIT

uri=$(timeout 60 "$script" start "$dir" --until-gone "$owner")
[[ $uri == postgresql://* ]] || { echo "no URI: $uri" >&2; exit 1; }
server=$(head -n 1 "$dir/data/postmaster.pid")
kill -0 "$server"

kill -KILL "$owner"
wait "$owner" 2>/dev/null || true
for _ in $(seq 300); do
  [ -e "$dir" ] || kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -e "$dir" ] || kill -0 "$server" 2>/dev/null; then
  echo "the cluster outlived its owner by 30 s" >&2
  exit 1
fi

# A malformed owner is refused before anything is made.
if "$script" start "$dir" --until-gone 12x 2>/dev/null; then
  echo "--until-gone took 12x" >&2
  exit 1
fi
[ ! -e "$dir" ] || { echo "a refused start made $dir" >&2; exit 1; }
echo "pg_cluster.sh: a cluster ends with its owner"
