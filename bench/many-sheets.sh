#!/usr/bin/env bash
# Opens one sheet of a generated workbook of many sheets (bench/make-many-sheets.py), with the
# many_sheets_bench of BUILD and, when given, of BASE (a build of the code to compare with,
# bench/build-baseline.sh, plus the target many_sheets_bench), in turns; prints the minimum of the
# rounds for each, in seconds, with the load average before and after.
#
#   bench/many-sheets.sh BUILD [BASE|-] WORKDIR [SHEETS] [ROUNDS] [SHEET]
#   (defaults: 20000 sheets, 3 rounds, the last sheet)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?build folder}
base=${2:--}
work=${3:?work folder}
sheets=${4:-20000}
rounds=${5:-3}
sheet=${6:-s$sheets}
mkdir -p "$work"
book="$work/many-$sheets.xlsx"
[ -s "$book" ] || /usr/bin/python3 "$root/bench/make-many-sheets.py" "$book" "$sheets"

# One open, in seconds (the benchmark's real time of its single iteration).
once() {
  TABULON_BENCH_FILE="$book" TABULON_BENCH_SHEET="$sheet" "$1/bench/many_sheets_bench" \
    --benchmark_repetitions=1 --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_OpenOneSheetOfMany/ { printf "%.3f\n", $3 / 1000; exit }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A best
for ((r = 1; r <= rounds; ++r)); do
  for side in build base; do
    dir=${!side}
    [ "$dir" = - ] && continue
    t=$(once "$dir")
    echo "round $r $side: ${t} s"
    if [ -z "${best[$side]:-}" ] || awk "BEGIN { exit !($t < ${best[$side]}) }"; then best[$side]=$t; fi
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
for side in build base; do
  [ -n "${best[$side]:-}" ] && echo "$side: minimum ${best[$side]} s over $rounds rounds ($sheets sheets, sheet $sheet)"
done
exit 0
