#!/usr/bin/env bash
# The set-up of a server store as docs/server-mode.md gives it, run on a fresh PostgreSQL 15
# cluster: the SQL and the pgpass line are read from the document itself, then a shop's file
# store is moved onto the server with kelda-migrate as the new role. Without the database's
# ownership PostgreSQL 15 refuses the tables ("permission denied for schema public"); that case
# is run too, so the test shows the step is needed.
#   server_setup.sh BUILD_DIR DOC
set -euo pipefail

build=${1:?build folder}
doc=${2:?docs/server-mode.md}
bin=${KELDA_PG_BIN:-/usr/lib/postgresql/15/bin}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# The lines of the fenced block that follows the marker comment, comments left out.
block_after() {
  awk -v mark="$1" '
    index($0, mark) { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside && !/^[[:space:]]*--/ && NF { print }
  ' "$doc"
}

work=$(mktemp -d /tmp/kelda-setup.XXXXXX)
chmod 755 "$work"
cleanup() {
  as_owner "$bin/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$(id -u)" -eq 0 ]; then chown postgres: "$work"; fi

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# A cluster as Debian's postgresql-15 makes it: the superuser postgres, password logins over TCP.
as_owner "$bin/initdb" -D "$work/data" -U postgres -E UTF8 --locale=C \
  --auth-host=scram-sha-256 --auth-local=trust >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }
as_owner "$bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $work -c fsync=off" start >/dev/null

sql=$(block_after '<!-- server set-up: SQL -->')
pgpass=$(block_after '<!-- server set-up: pgpass -->')
[ -n "$sql" ] || { echo "no set-up SQL in $doc" >&2; exit 1; }
[ -n "$pgpass" ] || { echo "no pgpass line in $doc" >&2; exit 1; }
grep -q 'CREATE ROLE kelda LOGIN PASSWORD' <<<"$sql" || { echo "the SQL does not create the login role" >&2; exit 1; }

password=$(tr -dc 'a-z0-9' </dev/urandom | head -c 20 || true)
superuser() { as_owner /usr/bin/psql -X -q -v ON_ERROR_STOP=1 -h "$work" -p "$port" -U postgres "$@"; }

# The document's commands, as the technician types them into psql as the superuser.
sed "s/the-password/$password/g" <<<"$sql" | superuser -d postgres

# The pgpass line of a counter, for this server.
sed -e "s/the-password/$password/g" -e "s/^[^:]*:[0-9]*:/127.0.0.1:$port:/" <<<"$pgpass" >"$work/pgpass"
chmod 600 "$work/pgpass"
export PGPASSFILE="$work/pgpass"
unset PGPASSWORD PGHOST PGPORT PGUSER PGDATABASE

# A shop's file store with sales in it, then the move onto the server as the docs describe.
shop="$work/shop"
mkdir -p "$shop"
"$build/kelda-stress" --clients 1 --seconds 1 --home "$shop" >"$work/stress.log" 2>&1 || { cat "$work/stress.log" >&2; exit 1; }
if ! "$build/kelda-migrate" "$shop/Data" "postgres://kelda@127.0.0.1:$port/kelda" >"$work/migrate.log" 2>&1; then
  echo "kelda-migrate onto the server set up as documented failed:" >&2
  cat "$work/migrate.log" >&2
  exit 1
fi
rows=$(superuser -d kelda -At -c 'SELECT count(*) FROM pay')
[ "$rows" -gt 0 ] || { echo "no transactions arrived on the server" >&2; exit 1; }
owner=$(superuser -d kelda -At -c "SELECT tableowner FROM pg_tables WHERE tablename = 'gomast'")
[ "$owner" = kelda ] || { echo "the tables belong to $owner, not to kelda" >&2; exit 1; }

# The same role without the database's ownership: PostgreSQL 15 refuses the tables.
superuser -d postgres -c 'CREATE DATABASE notowned'
echo "127.0.0.1:$port:notowned:kelda:$password" >>"$work/pgpass"
if "$build/kelda-migrate" "$shop/Data" "postgres://kelda@127.0.0.1:$port/notowned" >"$work/refused.log" 2>&1; then
  echo "a database the role does not own took the tables: the test shows nothing" >&2
  exit 1
fi
grep -q 'permission denied for schema public' "$work/refused.log" || { cat "$work/refused.log" >&2; exit 1; }
echo "server set-up as documented: ok ($rows transactions moved)"
