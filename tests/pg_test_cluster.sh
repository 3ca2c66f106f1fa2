#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster for one test run.
#   pg_test_cluster.sh start INFO   initdb + pg_ctl on 127.0.0.1 (a free port), password login;
#                                   writes host, port, user, password and folder to INFO
#   pg_test_cluster.sh stop INFO    stops the cluster named in INFO and removes its folder
# PostgreSQL refuses to run as root: as root the cluster runs as the system user postgres, in
# a folder that user owns.
set -euo pipefail

action=${1:?start or stop}
info=${2:?path of the info file}
bin=${KELDA_PG_BIN:-/usr/lib/postgresql/15/bin}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_cluster() {
  [ -f "$info" ] || return 0
  local dir
  dir=$(sed -n 's/^dir=//p' "$info")
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$dir" in /tmp/kelda-pg.*) rm -rf "$dir" ;; esac
  rm -f "$info"
}

case "$action" in
start)
  stop_cluster # a cluster left over from an interrupted run
  [ -x "$bin/initdb" ] || { echo "PostgreSQL 15 is not installed ($bin/initdb): run scripts/install-deps" >&2; exit 1; }
  mkdir -p "$(dirname "$info")"
  dir=$(mktemp -d /tmp/kelda-pg.XXXXXX)
  chmod 755 "$dir"
  password=$(tr -dc 'a-z0-9' </dev/urandom | head -c 24 || true)
  printf '%s\n' "$password" >"$dir/pwfile"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$dir"; fi
  port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  if ! as_owner "$bin/initdb" -D "$dir/data" -U kelda --pwfile="$dir/pwfile" -E UTF8 --locale=C \
       --auth-host=scram-sha-256 --auth-local=trust >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    exit 1
  fi
  rm -f "$dir/pwfile"
  # Test data need not survive a power cut: no fsync makes a database per test cheap.
  if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
       -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
       start >/dev/null; then
    cat "$dir/server.log" >&2 || true
    echo "the PostgreSQL test cluster did not start" >&2
    exit 1
  fi
  printf 'host=127.0.0.1\nport=%s\nuser=kelda\npassword=%s\ndir=%s\n' "$port" "$password" "$dir" >"$info"
  chmod 600 "$info"
  echo "PostgreSQL test cluster on 127.0.0.1:$port ($dir)"
  ;;
stop)
  stop_cluster
  ;;
*)
  echo "usage: $0 start|stop INFO" >&2
  exit 2
  ;;
esac
