#!/bin/sh
# A throwaway PostgreSQL cluster for the tests: "start STATE" makes one in a fresh temporary folder (socket
# there, no TCP) and writes the folder's path to STATE; "stop STATE" stops it and removes the folder.
# "pause STATE" stops the server at once, as a crash would (its clients lose their connections; what was
# committed stays), and keeps the folder; "resume STATE" starts the same server again (the tests of a server
# that goes away and comes back).
# initdb and the server refuse root: as root they run as the postgres user. Every role logs in without a
# password (trust) except zt_senha, whose password is zt-senha-5093.
set -eu
action=$1
state=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ]; then
  echo "PostgreSQL is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
# The server's start, with the options every start of it takes (the folder in $dir).
start_server() {
  port=$(cat "$dir/port")
  as_server "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-k $dir -p $port -c listen_addresses=127.0.0.1 -c ssl=on -c ssl_cert_file=$dir/tls/server.crt -c ssl_key_file=$dir/tls/server.key -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null || { cat "$dir/server.log" >&2; return 1; }
}
# The test authority, the server's certificate it signs (for localhost, and for servidor.zelmora-teste: the name
# the tests give the server when it stands for another computer), and an authority that signed nothing.
make_certificates() {
  tls="$dir/tls"
  mkdir -p "$tls"
  key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
  openssl req -x509 $key -days 3 -subj "/CN=Zelmora teste" -keyout "$tls/ca.key" -out "$tls/ca.crt" 2>/dev/null
  openssl req -x509 $key -days 3 -subj "/CN=Outra" -keyout "$tls/outra.key" -out "$tls/outra.crt" 2>/dev/null
  openssl req $key -subj "/CN=localhost" -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  printf 'subjectAltName=DNS:localhost,DNS:servidor.zelmora-teste,IP:127.0.0.1\n' >"$tls/ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial -days 3 \
    -extfile "$tls/ext" -out "$tls/server.crt" 2>/dev/null
  chmod 600 "$tls/server.key"
  [ "$(id -u)" -eq 0 ] && chown -R postgres "$tls"
  return 0
}
stop() {
  [ -f "$state" ] || return 0
  dir=$(cat "$state")
  if [ -d "$dir/data" ]; then
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir" "$state"
}
case "$action" in
start)
  stop
  dir=$(mktemp -d /tmp/zelmora-pg.XXXXXX)
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  # The catalogue's rules need an ICU default collation (ILIKE folds letter case for all of Unicode).
  as_server "$bin/initdb" -D "$dir/data" -U zelmora -E UTF8 --locale=C.UTF-8 --locale-provider=icu \
    --icu-locale=pt-BR --auth=trust >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
  make_certificates
  # Durability is not what the tests check: no fsync makes a database per test program cheap. A port taken
  # meanwhile by another program: another one.
  started=no
  for try in 1 2 3 4 5 6 7 8; do
    shuf -i 20000-60000 -n 1 >"$dir/port"
    if start_server && ! grep -q "could not bind\|could not create listen socket" "$dir/server.log"; then
      started=yes
      break
    fi
    as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  done
  [ "$started" = yes ] || { echo "the test cluster found no free port" >&2; cat "$dir/server.log" >&2; exit 1; }
  port=$(cat "$dir/port")
  # A role that must log in with a password (the password tests): its line comes before the trust lines.
  "$bin/psql" -h "$dir" -p "$port" -U zelmora -d postgres -qAt -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE zt_senha LOGIN PASSWORD 'zt-senha-5093'" >/dev/null
  hba="$dir/data/pg_hba.conf"
  as_server sh -c "{ echo 'local all zt_senha scram-sha-256'; cat '$hba'; } >'$hba.new' && mv '$hba.new' '$hba'"
  as_server "$bin/pg_ctl" -D "$dir/data" -w reload >/dev/null
  echo "$dir" >"$state"
  echo "test cluster in $dir"
  ;;
stop)
  stop
  ;;
pause)
  dir=$(cat "$state")
  # Commits are acknowledged before they are written (synchronous_commit=off): what was committed is
  # written first, so that only what was under way is lost.
  "$bin/psql" -h "$dir" -p "$(cat "$dir/port")" -U zelmora -d postgres -qAt -c CHECKPOINT >/dev/null
  as_server "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
  ;;
resume)
  dir=$(cat "$state")
  start_server || exit 1
  ;;
*)
  echo "usage: $0 start|stop|pause|resume STATE" >&2
  exit 2
  ;;
esac
