#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests of the database server:
#
#   scripts/pg_cluster.sh start DIR   makes DIR, starts a cluster there and
#                                     prints its base URI
#   scripts/pg_cluster.sh start DIR --tls
#                                     the same, taking TCP connections over
#                                     TLS only (see below)
#   scripts/pg_cluster.sh start DIR --durable
#                                     the same, with the durability a
#                                     plant's server has (fsync,
#                                     synchronous_commit and
#                                     full_page_writes on), for benchmarks
#                                     and the soak; options combine
#   scripts/pg_cluster.sh start DIR --until-gone PID
#                                     the same, and stopped (as by stop)
#                                     once process PID has ended, however
#                                     it ended: a test killed at its time
#                                     limit runs no clean-up of its own
#   scripts/pg_cluster.sh start DIR --netns NS ADDRESS
#                                     the same, the server running in the
#                                     network namespace NS (made by the
#                                     caller, as root) and listening on
#                                     ADDRESS there, for any client of
#                                     that network; the URI names ADDRESS
#   scripts/pg_cluster.sh stop DIR    stops it, leaves no server process
#                                     and removes DIR
#   scripts/pg_cluster.sh restart DIR starts the cluster of DIR again on its
#                                     port, after a stop of its server
#                                     that left DIR (a kill)
#   scripts/pg_cluster.sh restart DIR --immediate | --fast
#                                     stops the running server of DIR in
#                                     that mode (immediate: as a crash,
#                                     recovered from the WAL at start;
#                                     fast: clients cut off, a clean
#                                     shutdown) and starts it again
#
# Without --durable the server runs with fsync off: the tests' many small
# databases are not slowed by flushes no test looks at.
#
# Data, socket and log stay inside DIR; the server listens on a free
# loopback port only (PG_PORT names one). Its superuser `postgres` has a
# generated password, kept in DIR/pgpass for libpq (export
# PGPASSFILE=DIR/pgpass), so no other account on the machine can use the
# cluster while it runs. initdb refuses root: as root the server runs as
# the `postgres` account. stop may be called any number of times, also
# after a start that failed half-way.
#
# With --tls, openssl makes a certificate authority (DIR/tls/root.crt, its
# key beside it) and a server certificate it signs for localhost and
# 127.0.0.1; the server runs with ssl = on and pg_hba.conf holds hostssl
# lines only, so a connection without TLS finds no line and is refused.
# The base URI it prints asks for sslmode=verify-full with
# sslrootcert=DIR/tls/root.crt.
set -euo pipefail

usage() {
  echo "usage: $0 start DIR [--tls] [--durable] [--until-gone PID] [--netns NS ADDRESS] |" \
    "stop DIR |" \
    "restart DIR [--immediate|--fast]" >&2
  exit 2
}
(($# >= 2)) || usage
cmd=$1
dir=$2
shift 2
tls=""
durable=""
stop_mode=""
owner=""
netns=""
listen=127.0.0.1
while (($#)); do
  case $cmd/$1 in
    start/--tls) tls=1 ;;
    start/--durable) durable=1 ;;
    start/--until-gone | watch/--until-gone)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || usage
      owner=$2
      shift
      ;;
    start/--netns)
      [[ ${2:-} =~ ^[A-Za-z0-9_.-]+$ && ${3:-} =~ ^[0-9.]+$ ]] || usage
      netns=$2
      listen=$3
      shift 2
      ;;
    restart/--immediate) stop_mode=immediate ;;
    restart/--fast) stop_mode=fast ;;
    *) usage ;;
  esac
  shift
done
# Only a folder this script made is ever removed.
marker=.velmori-pg-cluster

bindir() {
  local b
  for b in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    if [ -x "$b/initdb" ]; then echo "$b"; return; fi
  done
  echo "pg_cluster: no PostgreSQL server found (Debian package postgresql)" >&2
  exit 1
}

# Starts the server of DIR's cluster on `port`; a durable cluster (marked
# by DIR/run/durable) keeps the server's own durable defaults, one of
# --netns (DIR/run/netns names the namespace and the address) is served
# there.
serve() {
  local sync="-c fsync=off" address=127.0.0.1 ns=""
  [ ! -e "$dir/run/durable" ] || sync="-c fsync=on -c synchronous_commit=on -c full_page_writes=on"
  [ ! -e "$dir/run/netns" ] || read -r ns address <"$dir/run/netns"
  local ctl=("$1/pg_ctl" -D "$dir/data" -l "$dir/run/server.log" -w -t 60
    -o "-p $2 -k $dir/run -c listen_addresses=$address $sync" start)
  if [ -n "$ns" ]; then
    ip netns exec "$ns" runuser -u postgres -- "${ctl[@]}" >/dev/null 2>&1
  else
    as_owner "${ctl[@]}" >/dev/null 2>&1
  fi
}

# Runs a server command as the account that owns the cluster.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The certificates of --tls, valid for a week: the authority in DIR/tls,
# the server's certificate and key in the data folder, where the server
# looks for them by default (the key readable by the server's account
# only, as it demands).
make_certificates() {
  local t="$dir/tls" ext
  mkdir "$t"
  ssl() {
    openssl "$@" >>"$t/openssl.log" 2>&1 || {
      echo "pg_cluster: openssl $1 failed:" >&2
      cat "$t/openssl.log" >&2
      exit 1
    }
  }
  ssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 7 \
    -subj "/CN=velmori test CA" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign -keyout "$t/root.key" -out "$t/root.crt"
  ssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=localhost" -keyout "$t/server.key" -out "$t/server.csr"
  ext="$t/server.ext"
  printf '%s\n' "subjectAltName=DNS:localhost,IP:127.0.0.1" "basicConstraints=CA:FALSE" \
    "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" >"$ext"
  ssl x509 -req -in "$t/server.csr" -CA "$t/root.crt" -CAkey "$t/root.key" \
    -CAcreateserial -days 7 -extfile "$ext" -out "$t/server.crt"
  chmod 0644 "$t/root.crt"
  install -m 0600 "$t/server.key" "$dir/data/server.key"
  install -m 0644 "$t/server.crt" "$dir/data/server.crt"
  rm -f "$t/server.key" "$t/server.csr" "$ext" "$t/openssl.log"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir/data/server.key" "$dir/data/server.crt"; fi
  # The log names each connection, with its TLS and its application name.
  printf '\nssl = on\nlog_connections = on\n' >>"$dir/data/postgresql.conf"
  sed -i 's/^host\([[:space:]]\)/hostssl\1/' "$dir/data/pg_hba.conf"
}

free_port() {
  python3 - <<'PY'
import socket
# 55432 is left to hand-started clusters of other developers.
while True:
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    if port != 55432:
        print(port)
        break
PY
}

start() {
  local bin port password
  bin=$(bindir)
  if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
    echo "pg_cluster: $dir is not empty" >&2
    exit 1
  fi
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  touch "$dir/$marker"
  chmod 0755 "$dir"
  mkdir "$dir/data" "$dir/run"
  if [ "$(id -u)" -eq 0 ]; then
    if ! id postgres >/dev/null 2>&1; then
      echo "pg_cluster: running as root needs the postgres account" >&2
      exit 1
    fi
    chown postgres: "$dir/data" "$dir/run"
  fi
  chmod 0700 "$dir/data"
  password=$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')
  # The password file the server reads once; only its owner may read it.
  (umask 077 && printf '%s\n' "$password" >"$dir/run/initpw")
  [ "$(id -u)" -ne 0 ] || chown postgres: "$dir/run/initpw"
  as_owner "$bin/initdb" -D "$dir/data" -U postgres --pwfile="$dir/run/initpw" \
    --auth=scram-sha-256 --no-sync --encoding=UTF8 --locale=C.UTF-8 >"$dir/run/initdb.log" 2>&1 || {
    cat "$dir/run/initdb.log" >&2
    exit 1
  }
  rm -f "$dir/run/initpw"
  [ -z "$tls" ] || make_certificates
  [ -z "$durable" ] || touch "$dir/run/durable"
  if [ -n "$netns" ]; then
    echo "$netns $listen" >"$dir/run/netns"
    # Clients come from the namespace's other end.
    printf 'host%s all all samenet scram-sha-256\n' "${tls:+ssl}" >>"$dir/data/pg_hba.conf"
  fi

  # A port found free can be taken by someone else before the server binds
  # it: try a few.
  local _
  for _ in 1 2 3 4 5; do
    port=${PG_PORT:-$(free_port)}
    if serve "$bin" "$port"; then
      (umask 077 && printf '%s:%s:*:postgres:%s\n' "$listen" "$port" "$password" >"$dir/pgpass")
      watch_owner
      if [ -n "$tls" ]; then
        echo "postgresql://postgres@$listen:$port/postgres?sslmode=verify-full&sslrootcert=$dir/tls/root.crt"
      else
        echo "postgresql://postgres@$listen:$port/postgres"
      fi
      return
    fi
    [ -z "${PG_PORT:-}" ] || break
  done
  echo "pg_cluster: the server did not start:" >&2
  tail -n 20 "$dir/run/server.log" >&2 || true
  exit 1
}

restart() {
  local bin port
  if [ ! -e "$dir/$marker" ] || [ ! -f "$dir/pgpass" ]; then
    echo "pg_cluster: $dir holds no cluster this script started" >&2
    exit 1
  fi
  bin=$(bindir)
  dir=$(cd "$dir" && pwd)
  port=$(cut -d: -f2 "$dir/pgpass")
  if [ -n "$stop_mode" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" stop -m "$stop_mode" -w -t 60 >/dev/null 2>&1 || {
      echo "pg_cluster: the server did not stop ($stop_mode)" >&2
      exit 1
    }
  fi
  if ! serve "$bin" "$port"; then
    echo "pg_cluster: the server did not start again:" >&2
    tail -n 20 "$dir/run/server.log" >&2 || true
    exit 1
  fi
}

alive() { kill -0 "$1" 2>/dev/null; }

# With --until-gone: a watcher in a session of its own (a process group
# killed with the owner takes it not along), holding none of the caller's
# descriptors (a caller reading the URI to its end does not wait on it).
watch_owner() {
  [ -n "$owner" ] || return 0
  setsid "$0" watch "$dir" --until-gone "$owner" </dev/null >/dev/null 2>&1 &
}

watch() {
  [ -n "$owner" ] || usage
  while alive "$owner"; do sleep 1; done
  stop
}

stop() {
  [ -d "$dir" ] || return 0
  # A folder that start never filled (mktemp's) goes as it is.
  rmdir "$dir" 2>/dev/null && return 0
  if [ ! -e "$dir/$marker" ]; then
    echo "pg_cluster: $dir is no cluster folder of this script; left alone" >&2
    exit 1
  fi
  local bin pid children _
  bin=$(bindir)
  pid=""
  [ -f "$dir/data/postmaster.pid" ] && pid=$(head -n 1 "$dir/data/postmaster.pid")
  if [ -n "$pid" ] && alive "$pid"; then
    as_owner "$bin/pg_ctl" -D "$dir/data" stop -m fast -w -t 30 >/dev/null 2>&1 ||
      as_owner "$bin/pg_ctl" -D "$dir/data" stop -m immediate -w -t 10 >/dev/null 2>&1 || true
    if alive "$pid"; then
      children=$(pgrep -P "$pid" || true)
      # shellcheck disable=SC2086  # one word per child
      kill -KILL "$pid" $children 2>/dev/null || true
    fi
    # The server's own processes end with it; wait until they have.
    for _ in $(seq 100); do
      alive "$pid" || break
      sleep 0.1
    done
  fi
  rm -rf "$dir"
}

case $cmd in
  start) start ;;
  stop) stop ;;
  restart) restart ;;
  watch) watch ;;
  *) usage ;;
esac
