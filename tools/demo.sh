#!/usr/bin/env bash
# The main job: installs what is needed, builds the program, starts a private MariaDB under
# .demo/ and runs the bundled sample session from the command line, then shows its log.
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

log="$demo/sample.log"
rm -f "$log"
# The session names its workbook by absolute path, as the wizard saves it.
sed "s|@SAMPLES@|$root/samples|g" samples/sample.xlf.in > "$demo/sample.xlf"
set +e
build/release/app/tabulon session="$demo/sample.xlf" logfile="$log" \
  mysql_server="$TABULON_TEST_MYSQL_HOST" mysql_port="$TABULON_TEST_MYSQL_PORT" \
  mysql_username="$TABULON_TEST_MYSQL_USER" mysql_password="$TABULON_TEST_MYSQL_PASSWORD" \
  mysql_database="$TABULON_TEST_MYSQL_DATABASE"
rc=$?
set -e
echo "--- $log (exit code $rc)"
cat "$log" 2>/dev/null || echo "(no log written)"
exit $rc
