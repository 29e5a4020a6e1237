#!/usr/bin/env bash
# The main job: installs what is needed, builds the program, starts a private MariaDB under
# .demo/, imports the bundled sample workbook from the command line with its session file, and
# shows the rows that arrived (through the mariadb client) and the run's log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target tabulon

demo="$root/.demo"
mkdir -p "$demo"
trap 'bash tools/mariadb-test-server.sh stop "$demo/mariadb" || true' EXIT
eval "$(bash tools/mariadb-test-server.sh start "$demo/mariadb")"
sql() {
  mariadb --no-defaults --default-character-set=utf8mb4 -h "$TABULON_TEST_MYSQL_HOST" \
    -P "$TABULON_TEST_MYSQL_PORT" -u "$TABULON_TEST_MYSQL_USER" -p"$TABULON_TEST_MYSQL_PASSWORD" \
    "$TABULON_TEST_MYSQL_DATABASE" "$@"
}
# Runs one session file; the logon comes from the parameters.
run_session() {
  local session=$1 log=$2 rc
  rm -f "$log"
  set +e
  build/release/app/tabulon session="$session" logfile="$log" \
    mysql_server="$TABULON_TEST_MYSQL_HOST" mysql_port="$TABULON_TEST_MYSQL_PORT" \
    mysql_username="$TABULON_TEST_MYSQL_USER" mysql_password="$TABULON_TEST_MYSQL_PASSWORD" \
    mysql_database="$TABULON_TEST_MYSQL_DATABASE"
  rc=$?
  set -e
  echo "--- $log (exit code $rc)"
  cat "$log" 2>/dev/null || echo "(no log written)"
  return $rc
}
status=0

# 1 file to 1 table: the Orders sheet of samples/sample.xlsx into the table orders, Upsert by
# OrderId (the table starts with one stale row, which the import updates).
sql < samples/orders.sql
# The session names its workbook by absolute path, as the wizard saves it.
sed "s|@SAMPLES@|$root/samples|g" samples/sample.xlf.in > "$demo/sample.xlf"
run_session "$demo/sample.xlf" "$demo/sample.log" || status=$?
echo "--- SELECT * FROM orders"
sql --table -e "SELECT * FROM orders ORDER BY OrderId"

# N files to 1 table: every workbook of samples/monthly/ (January .xlsx, February .ods, March
# .xls) appended into the table monthly_sales, each row with the name of its file.
sql < samples/monthly_sales.sql
sed "s|@SAMPLES@|$root/samples|g" samples/monthly.xln.in > "$demo/monthly.xln"
run_session "$demo/monthly.xln" "$demo/monthly.log" || status=$?
echo "--- SELECT * FROM monthly_sales"
sql --table -e "SELECT * FROM monthly_sales ORDER BY SaleDate, Region"

exit $status
