#!/usr/bin/env bash
# Starts or stops a private MariaDB server for tests and demos.
#   mariadb-test-server.sh start <dir> [port [mariadbd options...]]   prints the environment to export
#   mariadb-test-server.sh stop <dir>
# The server keeps everything (data, socket, pid, log) under <dir>; it listens on 127.0.0.1. An
# empty port takes a free one; the options after it go to mariadbd as they are, after the
# script's own, so they take their place (a test's private server with
# --max-allowed-packet=64K, say). A server already running on <dir> is reused as it runs.
# The server's time zone tables are filled from the system's zone files (tzdata) once per data
# folder, so that named zones (Europe/Berlin) can be set and converted to.
# Test user: tabulon / tabulon_test (every privilege, and the right to grant them to the accounts
# that tests make), database: tabulon_test; root password: root_test.
# The log is flushed once a second rather than at every commit: a throwaway server needs speed,
# not durability.
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?directory}
# shellcheck source=tools/lib-test-server.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib-test-server.sh"
dir=$(server_dir "$dir")

# The test user's rights, given again at every start: a data folder made by an older version of
# this script gets what the tests of this one need.
grant_test_user() {
  mariadb --no-defaults --socket="$dir/sock" -uroot -proot_test -e "
    GRANT ALL PRIVILEGES ON *.* TO 'tabulon'@'localhost' WITH GRANT OPTION;
    GRANT ALL PRIVILEGES ON *.* TO 'tabulon'@'127.0.0.1' WITH GRANT OPTION;" >/dev/null
}

# The zone tables, filled once: a data folder keeps them. Files of the zone folder that are no
# zones (leap-second lists, tables) are passed over without a word.
load_time_zones() {
  local client=(mariadb --no-defaults --socket="$dir/sock" -uroot -proot_test)
  [ "$("${client[@]}" -N -e 'select count(*) from mysql.time_zone_name')" = 0 ] || return 0
  [ -d /usr/share/zoneinfo ] || { echo "no /usr/share/zoneinfo (tzdata): named time zones are unknown" >&2; return 0; }
  mariadb-tzinfo-to-sql /usr/share/zoneinfo 2>/dev/null | "${client[@]}" mysql
}

print_env() {
  cat <<ENV
export TABULON_TEST_MYSQL_HOST=127.0.0.1
export TABULON_TEST_MYSQL_PORT=$1
export TABULON_TEST_MYSQL_SOCKET=$dir/sock
export TABULON_TEST_MYSQL_USER=tabulon
export TABULON_TEST_MYSQL_PASSWORD=tabulon_test
export TABULON_TEST_MYSQL_DATABASE=tabulon_test
ENV
}

case "$cmd" in
start)
  # A server already running on this folder is reused: a second one could not open the data
  # files, and its port would be the wrong one.
  if [ -f "$dir/server.pid" ] && [ -f "$dir/port" ] && kill -0 "$(cat "$dir/server.pid")" 2>/dev/null &&
    mariadb-admin --no-defaults --socket="$dir/sock" -uroot -proot_test ping >/dev/null 2>&1; then
    grant_test_user
    load_time_zones
    print_env "$(cat "$dir/port")"
    exit 0
  fi
  port=${3:-}
  [ -n "$port" ] || port=$(free_port)
  shift $(($# < 3 ? $# : 3))
  data="$dir/data"
  if [ ! -d "$data/mysql" ]; then
    mkdir -p "$data"
    cat > "$dir/init.sql" <<'SQL'
FLUSH PRIVILEGES;
ALTER USER 'root'@'localhost' IDENTIFIED BY 'root_test';
CREATE DATABASE IF NOT EXISTS tabulon_test CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS 'tabulon'@'localhost' IDENTIFIED BY 'tabulon_test';
CREATE USER IF NOT EXISTS 'tabulon'@'127.0.0.1' IDENTIFIED BY 'tabulon_test';
SQL
    mariadb-install-db --no-defaults --user=root --datadir="$data" \
      --auth-root-authentication-method=normal --skip-test-db \
      --extra-file="$dir/init.sql" > "$dir/install.log" 2>&1 || { cat "$dir/install.log" >&2; exit 1; }
  fi
  mariadbd --no-defaults --user=root --datadir="$data" --socket="$dir/sock" --port="$port" \
    --bind-address=127.0.0.1 --character-set-server=utf8mb4 --skip-log-bin --local-infile=1 \
    --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" --max-allowed-packet=64M \
    --innodb-flush-log-at-trx-commit=2 "$@" >/dev/null 2>&1 &
  echo $! > "$dir/server.pid"
  for _ in $(seq 1 300); do
    if mariadb-admin --no-defaults --socket="$dir/sock" -uroot -proot_test ping >/dev/null 2>&1; then
      echo "$port" > "$dir/port"
      grant_test_user
      load_time_zones
      print_env "$port"
      exit 0
    fi
    if ! kill -0 "$(cat "$dir/server.pid")" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "MariaDB did not start; see $dir/error.log" >&2
  tail -20 "$dir/error.log" >&2 || true
  exit 1
  ;;
stop)
  [ -f "$dir/server.pid" ] || exit 0
  pid=$(cat "$dir/server.pid")
  mariadb-admin --no-defaults --socket="$dir/sock" -uroot -proot_test shutdown >/dev/null 2>&1 || kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/server.pid"
  ;;
*) echo "usage: $0 start <dir> [port [mariadbd options...]] | stop <dir>" >&2; exit 2 ;;
esac
