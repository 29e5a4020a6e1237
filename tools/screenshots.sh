#!/usr/bin/env bash
# Pictures of the program's windows, for a person to check their look (not part of CI).
# usage: tools/screenshots.sh <build dir> [output folder]   (default folder: <build dir>/screenshots)
# Starts a private MariaDB, runs the window tests' picture run under xvfb-run (a real X server,
# so the platform's style and fonts are used) and saves one PNG per window (QWidget::grab()).
set -eu
b=$(cd "$1" && pwd)
out=${2:-$b/screenshots}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
servers=$(mktemp -d /tmp/tabulon-shots.XXXXXX)
trap 'bash "$root/tools/mariadb-test-server.sh" stop "$servers/mariadb" >/dev/null 2>&1 || true; rm -rf "$servers"' EXIT
eval "$(bash "$root/tools/mariadb-test-server.sh" start "$servers/mariadb")"
# Some tables and a view, so that the tree has something to show.
mariadb --protocol=tcp -h "$TABULON_TEST_MYSQL_HOST" -P "$TABULON_TEST_MYSQL_PORT" -u "$TABULON_TEST_MYSQL_USER" \
  -p"$TABULON_TEST_MYSQL_PASSWORD" "$TABULON_TEST_MYSQL_DATABASE" <<'SQL'
create table orders (OrderId int primary key, Customer varchar(40), Amount decimal(10,2), OrderDate date);
create table customers (Id int primary key auto_increment, Name varchar(80) not null, unique key (Name));
create view big_orders as select * from orders where Amount > 100;
SQL
# The X libraries keep a few allocations to the end, which the sanitizer build would report.
env -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0 TABULON_SCREENSHOT_DIR="$out" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$b/tests/ui/ui_tests" --gtest_filter='Screenshots*.*'
ls -1 "$out"/*.png
