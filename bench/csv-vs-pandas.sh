#!/usr/bin/env bash
# Reading a CSV file into the workbook model (with the CSV typing rules: a field becomes a
# number, date or Boolean only when that value shows as the field's text again) against
# pandas.read_csv and Python's csv module on the same file, in one run, alternating so that the
# machine's load falls on both alike. The file is the import benchmark's CSV (make-million.py).
#
#   bench/csv-vs-pandas.sh <release build dir> <work dir> [rows] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?release build dir}" && pwd)
work=${2:?work dir}
rows=${3:-1000000}
rounds=${4:-2}
mkdir -p "$work"
csv="$work/orders-$rows.csv"
[ -s "$csv" ] || /usr/bin/python3 "$root/bench/make-million.py" "$work/orders-$rows.xlsx" "$csv" "$rows"
for round in $(seq 1 "$rounds"); do
  # The benchmark's own columns: wall time, then the CPU time of the reading thread.
  ours=$(TABULON_BENCH_FILE="$csv" TABULON_BENCH_DELIMITER=, "$build/bench/workbook_file_bench" 2>/dev/null |
    awk '/BM_ReadWorkbookFile/ {print $2 " s (cpu " $4 " s)"}')
  theirs=$(/usr/bin/python3 - "$csv" <<'PY'
import csv, sys, time
import pandas
t, c = time.perf_counter(), time.process_time()
frame = pandas.read_csv(sys.argv[1])
pd_wall, pd_cpu = time.perf_counter() - t, time.process_time() - c
t, c = time.perf_counter(), time.process_time()
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    rows = sum(1 for _ in csv.reader(f))
print("%.2f s (cpu %.2f s)|%.2f s (cpu %.2f s)" % (pd_wall, pd_cpu, time.perf_counter() - t, time.process_time() - c))
PY
)
  echo "round $round: tabulon ${ours}    pandas.read_csv ${theirs%|*}    csv module ${theirs#*|}    load $(cut -d' ' -f1-3 /proc/loadavg)"
done
