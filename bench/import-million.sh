#!/usr/bin/env bash
# The import benchmark: a generated workbook of 1,000,000 rows x 10 columns imported into a
# private MariaDB through session files on the command line, by Append, by Upsert into an empty
# table and by Upsert into a table that holds every row already (each row an update), and in the
# same run the same rows loaded from CSV by LOAD DATA LOCAL INFILE. Each is run ROUNDS times
# (default 3), and the minimum of each is reported: the times, the ratios to LOAD DATA's minimum
# (printed beside it), the peak memory of each import and of reading the workbook alone, the time
# from the start of each run to "Converting..." in its log, and the load average before and after.
# Every round checks that every imported table equals the LOAD DATA table (row count, a checksum
# over every column but the doubles, and the doubles row by row to 15 significant digits).
#
#   bench/import-million.sh <release build dir> <work dir> [rows] [orders|mixed] [xlsx|ods|csv]
#
# ROUNDS=N sets the rounds; BENCH_PORT=P starts the private server on port P (else a free one).
# RUNS="upsert_full" runs only the sessions named (of append, upsert, upsert_full; LOAD DATA always
# runs). BASE=<release build dir> runs each of them with that build's tabulon as well, into tables
# of their own, base and new taking turns first round by round; the report adds base / new.
#
# Data sets: "orders" (the default; bench/make-million.py: whole numbers, decimals, dates,
# date-times, few distinct texts) and "mixed" (bench/make-mixed.py: 10,000 distinct labels, a
# distinct quoted note per row, 17-digit doubles, Booleans, empty cells; its doubles reach LOAD
# DATA with all their digits, as a user's own export holds them). The workbook is an xlsx file, or
# with "ods" (mixed data only) the same rows as an OpenDocument file, or with "csv" (mixed data
# only) the very CSV file that LOAD DATA loads, imported with no sheet named (about 130 bytes a
# row: 8000000 rows make a file of about 1 GB, which the read alone is not measured on). About 2 minutes on an idle machine,
# plus 1-2 minutes to generate the data the first time.
#
# The build must hold app/tabulon and bench/workbook_file_bench (a Release build with
# -DTABULON_BENCH=ON). Generated files stay in <work dir>; nothing is written to the source tree.
# The server is throwaway: --innodb-flush-log-at-trx-commit=2 (see tools/mariadb-test-server.sh).
# PERF=1 records a profile of the Append import (perf) into <work dir>/append.perf.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?release build dir}" && pwd)
work=${2:?work dir}
rows=${3:-1000000}
data=${4:-orders}
format=${5:-xlsx}
mkdir -p "$work"
work=$(cd "$work" && pwd)
tabulon="$build/app/tabulon"
readbench="$build/bench/workbook_file_bench"
[ -x "$tabulon" ] || { echo "no $tabulon" >&2; exit 2; }

case $data in
orders)
  [ "$format" = xlsx ] || { echo "the orders data set is xlsx only" >&2; exit 2; }
  book="$work/orders-$rows.xlsx"
  csv="$work/orders-$rows.csv"
  if [ ! -s "$book" ] || [ ! -s "$csv" ]; then
    echo "generating $rows rows ..."
    /usr/bin/python3 "$root/bench/make-million.py" "$book" "$csv" "$rows"
  fi
  columns="id INT NOT NULL PRIMARY KEY, qty INT, price DOUBLE, order_date DATE, customer VARCHAR(50),
    city VARCHAR(50), stamp DATETIME, amount DOUBLE, status VARCHAR(20), note VARCHAR(20)"
  fields="id*int**|qty*int**|price*double**|order_date*date*auto detect*|customer*varchar(50)**|city*varchar(50)**|stamp*datetime*auto detect*|amount*double**|status*varchar(20)**|note*varchar(20)**"
  names="id, qty, price, order_date, customer, city, stamp, amount, status, note"
  enclosed=""
  ;;
mixed)
  csv="$work/mixed-$rows-full.csv"
  [ -s "$csv" ] || /usr/bin/python3 "$root/bench/make-mixed.py" csv17 "$csv" "$rows"
  book="$work/mixed-$rows.$format"
  [ "$format" = csv ] && book=$csv
  [ -s "$book" ] || /usr/bin/python3 "$root/bench/make-mixed.py" "$format" "$book" "$rows"
  columns="id INT NOT NULL PRIMARY KEY, label VARCHAR(50), amount DOUBLE, order_date DATE, stamp DATETIME,
    note VARCHAR(60), qty INT, ratio DOUBLE, flag VARCHAR(5), tag VARCHAR(20)"
  fields="id*int**|label*varchar(50)**|amount*double**|order_date*date*auto detect*|stamp*datetime*auto detect*|note*varchar(60)**|qty*int**|ratio*double**|flag*varchar(5)**|tag*varchar(20)**"
  names="id, label, amount, order_date, stamp, note, qty, ratio, flag, tag"
  enclosed="OPTIONALLY ENCLOSED BY '\"'"
  ;;
*)
  echo "unknown data set $data" >&2
  exit 2
  ;;
esac

trap 'bash "$root/tools/mariadb-test-server.sh" stop "$work/mariadb" >/dev/null 2>&1 || true' EXIT
eval "$(bash "$root/tools/mariadb-test-server.sh" start "$work/mariadb" ${BENCH_PORT:-})"
rounds=${ROUNDS:-3}
load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)
sql() {
  mariadb --no-defaults --local-infile=1 --default-character-set=utf8mb4 -h "$TABULON_TEST_MYSQL_HOST" \
    -P "$TABULON_TEST_MYSQL_PORT" -u "$TABULON_TEST_MYSQL_USER" -p"$TABULON_TEST_MYSQL_PASSWORD" \
    "$TABULON_TEST_MYSQL_DATABASE" "$@"
}
fresh() { # table...
  for t in "$@"; do
    sql -e "DROP TABLE IF EXISTS $t; CREATE TABLE $t ($columns) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"
  done
}

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc; }
# Peak resident size in MB of a command run through /usr/bin/time.
peak_mb() { awk -F: '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$1"; }

# The workbook read alone (the model a session reads from), once; not for a big CSV file, which an
# import reads as it goes.
t_read="-" peak_read="-" read_line="not measured"
if [ "$format" != csv ] || [ "$rows" -le 1000000 ]; then
  TABULON_BENCH_FILE="$book" /usr/bin/time -v "$readbench" --benchmark_format=console \
    > "$work/read.out" 2> "$work/read.time" || { cat "$work/read.out" "$work/read.time" >&2; exit 1; }
  read_line=$(grep BM_ReadWorkbookFile "$work/read.out")
  t_read=$(echo "$read_line" | awk '{print $2}')
  peak_read=$(peak_mb "$work/read.time")
fi

# 3. The sessions.
# A CSV file's one sheet is read with no sheet named, as a user's session of a text file has it.
sheet=Orders
[ "$format" = csv ] && sheet=
session() { # name table loadtype
  cat > "$work/$1.xlf" <<INI
[Load]
ConvertType=ExcelToTable
SourceType=Excel
DestType=Table
SourceFile=$book
Sheet=$sheet
Header=1
DestTable=$2
LoadType=$3
UpdateKey=id
SaveTo=Database Table
DestFields=$fields
ErrorsToAllow=0
INI
}
# Seconds from T0 (the start of the run) to the first log line that matches $first_row_line,
# by the log's own millisecond stamps; "?" when there is none. The run logs no line per row:
# "Converting..." comes once the session is loaded and its source opened for the first rows.
first_row_line="Converting\\.\\.\\."
since_start() { # t0 log
  local stamp
  stamp=$(grep -m1 -E "$first_row_line" "$2" 2>/dev/null | sed -E 's/^\[([0-9-]+) ([0-9]+)\.([0-9]+)\.([0-9]+)\.([0-9]+)\].*/\1 \2:\3:\4.\5/')
  if [ -z "$stamp" ]; then echo "?"; return; fi
  echo "scale=3; ($(date -d "$stamp" +%s.%N) - $1) / 1" | bc
}
run_session() { # name [program]
  local prefix=()
  if [ "${PERF:-0}" = 1 ] && [ "$1" = append ]; then prefix=(perf record -F 499 -g -o "$work/append.perf"); fi
  rm -f "$work/$1.log"
  local t0 rc
  t0=$(now)
  set +e
  /usr/bin/time -v "${prefix[@]}" "${2:-$tabulon}" session="$work/$1.xlf" logfile="$work/$1.log" \
    mysql_server="$TABULON_TEST_MYSQL_HOST" mysql_port="$TABULON_TEST_MYSQL_PORT" \
    mysql_username="$TABULON_TEST_MYSQL_USER" mysql_password="$TABULON_TEST_MYSQL_PASSWORD" \
    mysql_database="$TABULON_TEST_MYSQL_DATABASE" 2> "$work/$1.time"
  rc=$?
  set -e
  eval "t_$1=$(elapsed "$t0" "$(now)")"
  eval "first_$1=$(since_start "$t0" "$work/$1.log")"
  eval "peak_$1=$(peak_mb "$work/$1.time")"
  if [ $rc -ne 0 ]; then
    echo "session $1 failed (exit code $rc); its log:" >&2
    tail -20 "$work/$1.log" >&2 || true
    exit 1
  fi
}
runs=${RUNS:-append upsert upsert_full}
for r in $runs; do
  case $r in append | upsert | upsert_full) ;; *) echo "unknown run $r" >&2; exit 2 ;; esac
done
base_tabulon=""
if [ -n "${BASE:-}" ]; then
  base_tabulon="$(cd "$BASE" && pwd)/app/tabulon"
  [ -x "$base_tabulon" ] || { echo "no $base_tabulon" >&2; exit 2; }
fi
load_type() { case $1 in append) echo 0 ;; *) echo 3 ;; esac; }
tables=""
for r in $runs; do
  session "$r" "by_$r" "$(load_type "$r")"
  tables="$tables by_$r"
  if [ -n "$base_tabulon" ]; then
    session "${r}_base" "by_${r}_base" "$(load_type "$r")"
    tables="$tables by_${r}_base"
  fi
done

# The tables must be equal: the row count, a checksum over every column but the doubles (NULL
# counts apart from every text; CONCAT_WS alone would skip it), and the doubles row by row to 15
# significant digits (an import of a workbook stores the 15 digits it shows, LOAD DATA all of them).
case $data in
orders) doubles="price amount" ;;
mixed) doubles="amount ratio" ;;
esac
plain=$names
for d in $doubles; do plain=$(echo "$plain" | sed -E "s/(^|, )$d(, |$)/\1\2/; s/, , /, /; s/^, //; s/, $//"); done
checked=$(echo "$plain" | sed "s/[a-z_][a-z_]*/COALESCE(&, '<null>')/g")
check() {
  sql -N -e "SELECT COUNT(*), SUM(CRC32(CONCAT_WS('|', $checked))) FROM $1"
}
far=""
for d in $doubles; do
  far="$far OR NOT (a.$d <=> b.$d OR ABS(a.$d - b.$d) <= 1e-14 * ABS(a.$d))"
done
differs="$(echo "${plain#id, }" | sed 's/[a-z_][a-z_]*/NOT (a.& <=> b.&)/g; s/, / OR /g')$far"
status=0
compare() { # table
  local ref got off
  ref=$(check by_load_data)
  got=$(check "$1")
  off=$(sql -N -e "SELECT COUNT(*) FROM by_load_data a LEFT JOIN $1 b USING (id) WHERE b.id IS NULL OR $differs")
  if [ "$got" != "$ref" ] || [ "$off" != 0 ]; then
    echo "MISMATCH: $1 has (count, checksum) $got and $off rows differing, LOAD DATA gave $ref" >&2
    sql -e "SELECT * FROM by_load_data a LEFT JOIN $1 b USING (id) WHERE b.id IS NULL OR $differs LIMIT 5" >&2
    status=1
  fi
  checksum=$ref
}

# The minimum of each figure over the rounds.
min() { # current new
  if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc)" = 1 ]; then echo "$2"; else echo "$1"; fi
}
for round in $(seq 1 "$rounds"); do
  fresh by_load_data $tables
  t0=$(now)
  sql -e "LOAD DATA LOCAL INFILE '$csv' INTO TABLE by_load_data CHARACTER SET utf8mb4
    FIELDS TERMINATED BY ',' $enclosed LINES TERMINATED BY '\n' IGNORE 1 LINES"
  t_load=$(elapsed "$t0" "$(now)")
  # The full table for Upsert holds every row already, as LOAD DATA stored it.
  for t in $tables; do
    case $t in by_upsert_full*) sql -e "INSERT INTO $t SELECT * FROM by_load_data" ;; esac
  done
  line="round $round: LOAD DATA ${t_load} s"
  for r in $runs; do
    if [ -n "$base_tabulon" ] && [ $((round % 2)) = 1 ]; then
      run_session "${r}_base" "$base_tabulon"
      run_session "$r"
    elif [ -n "$base_tabulon" ]; then
      run_session "$r"
      run_session "${r}_base" "$base_tabulon"
    else
      run_session "$r"
    fi
    line="$line, $r $(eval echo "\$t_$r") s"
    [ -n "$base_tabulon" ] && line="$line (base $(eval echo "\$t_${r}_base") s)"
  done
  for t in $tables; do compare "$t"; done
  echo "$line, load $(load)" >&2
  m_load=$(min "${m_load:-}" "$t_load")
  for r in $runs ${base_tabulon:+$(for r in $runs; do echo "${r}_base"; done)}; do
    eval "m_$r=\$(min \"\${m_$r:-}\" \"\$t_$r\")"
    eval "mp_$r=\$(min \"\${mp_$r:-}\" \"\$peak_$r\")"
    eval "mf_$r=\$first_$r"
  done
done

ratio() { echo "scale=2; $1 / $m_load" | bc; }
per_read() { [ "$peak_read" = - ] && echo "-" || echo "scale=2; $1 / $peak_read" | bc; }
title() { case $1 in append) echo "session Append               " ;; upsert) echo "session Upsert, empty table  " ;; upsert_full) echo "session Upsert, full table   " ;; esac; }
echo "rows: $rows x 10 ($format)    rounds: $rounds (minima)    cores: $(nproc)    load average: $load_before before, $(load) after"
echo "LOAD DATA LOCAL INFILE (csv)       : ${m_load} s"
echo "workbook read alone                : ${t_read} s    peak ${peak_read} MB    ($read_line)"
for r in $runs; do
  m=$(eval echo "\$m_$r")
  mp=$(eval echo "\$mp_$r")
  extra=""
  [ "$r" = append ] && extra="    peak / read alone $(per_read "$mp")"
  echo "$(title "$r")      : ${m} s    peak ${mp} MB    ratio to LOAD DATA $(ratio "$m") (LOAD DATA ${m_load} s)$extra"
  if [ -n "$base_tabulon" ]; then
    mb=$(eval echo "\$m_${r}_base")
    echo "$(title "$r") (base): ${mb} s    peak $(eval echo "\$mp_${r}_base") MB    ratio to LOAD DATA $(ratio "$mb")    base / new $(echo "scale=3; $mb / $m" | bc)"
  fi
done
first=""
for r in $runs; do first="$first $r $(eval echo "\$mf_$r") s,"; done
echo "start-up to \"Converting...\" (last round):${first%,}"
echo "tables equal to LOAD DATA in every round (count, checksum $checksum, doubles to 15 digits): $([ $status = 0 ] && echo yes || echo NO)"
exit $status
