#!/usr/bin/env bash
# One command per import-speed goal, on the mixed data of bench/make-mixed.py (ids, 10,000
# distinct labels, amounts, dates, date-times with seconds, a distinct quoted note per row, signed
# integers, 17-digit doubles, Booleans, a tag empty on one row in five). Each run prints its
# figures as ratios measured in the same run, with the load average, so a loaded machine slows
# both sides alike:
#
#   bench/goals.sh import NEW WORK [ROWS] [FORMAT] end to end: Append, Upsert into an empty
#                                                 and into a full table through `tabulon
#                                                 session=...` against LOAD DATA LOCAL INFILE of
#                                                 the same rows with their doubles' every digit
#                                                 (bench/import-million.sh with the mixed data),
#                                                 minima of 3 rounds; peaks; start-up to first
#                                                 row; FORMAT xlsx (default), ods or csv (the
#                                                 CSV file LOAD DATA loads; 8000000 rows: ~1 GB)
#   bench/goals.sh xlsx   NEW BASE WORK [ROUNDS]  the whole-sheet xlsx read: speed NEW / BASE and
#                                                 bytes per cell at peak (1,000,000 x 10)
#   bench/goals.sh ods    NEW BASE WORK [ROUNDS]  OpenDocument 1,000,000 x 10: seconds, NEW / BASE
#   bench/goals.sh csv    NEW BASE WORK [ROUNDS]  CSV 1,000,000 x 10 read on one thread, NEW / BASE
#   bench/goals.sh xls    NEW BASE WORK [ROUNDS]  .xls 65,536 x 10 (made by LibreOffice from the
#                                                 xlsx), NEW / BASE
#
# NEW and BASE are Release build folders configured with -DTABULON_BENCH=ON (BASE = the code to
# compare with; bench/build-baseline.sh COMMIT DIR makes one). Rounds alternate BASE and NEW;
# each round keeps the best of READS reads in one process (csv and xls 5, xlsx and ods 1). The
# ratios printed are that of the minima over all rounds and the median of the rounds' ratios. CALLGRIND=ROWS instead counts the
# instructions of one read of a ROWS-row file under valgrind (load-independent; single thread).
#
# Durations on an idle 8-core machine, data generation included the first time (files stay in
# WORK and are reused): import ~2 min (+1.5 min data), xlsx ~1 min per round (+1 min data), ods ~1.5
# min per round (+2 min data), csv ~20 s per round, xls ~10 s per round (+1 min data).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
goal=${1:?goal: import, xlsx, ods, csv or xls}
shift
load() { cut -d' ' -f1-3 /proc/loadavg; }

if [ "$goal" = import ]; then
  exec bash "$root/bench/import-million.sh" "${1:?release build}" "${2:?work dir}" "${3:-1000000}" mixed "${4:-xlsx}"
fi

new=$(cd "${1:?new release build}" && pwd)
base=$(cd "${2:?baseline release build}" && pwd)
work=${3:?work dir}
rounds=${4:-3}
mkdir -p "$work"
work=$(cd "$work" && pwd)
for b in "$new" "$base"; do
  [ -x "$b/bench/workbook_file_bench" ] || { echo "no $b/bench/workbook_file_bench" >&2; exit 2; }
done

# The data file of a goal, made once.
data_file() { # goal rows
  local rows=$2 f
  case $1 in
  xlsx | ods | csv)
    f="$work/mixed-$rows.$1"
    [ -s "$f" ] || /usr/bin/python3 "$root/bench/make-mixed.py" "$1" "$f" "$rows"
    ;;
  xls)
    # The xls limit is 65,536 rows: a header and 65,535 rows, converted by LibreOffice.
    f="$work/mixed-$rows.xls"
    if [ ! -s "$f" ]; then
      /usr/bin/python3 "$root/bench/make-mixed.py" xlsx "$work/mixed-$rows-for-xls.xlsx" "$rows"
      soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to xls \
        --outdir "$work/lo-out" "$work/mixed-$rows-for-xls.xlsx" >/dev/null 2>&1 || true
      mv "$work/lo-out/mixed-$rows-for-xls.xls" "$f" || { echo "LibreOffice made no $f" >&2; exit 1; }
    fi
    ;;
  esac
  echo "$f"
}

case $goal in
xlsx | ods | csv) rows=1000000 ;;
xls) rows=65535 ;;
*)
  echo "unknown goal $goal" >&2
  exit 2
  ;;
esac

if [ -n "${CALLGRIND:-}" ]; then
  [ "$goal" = xls ] || rows=$CALLGRIND
  file=$(data_file "$goal" "$rows")
  count() { # build
    local out="$work/callgrind.$goal.$$"
    TABULON_BENCH_FILE="$file" TABULON_BENCH_DELIMITER=, valgrind --tool=callgrind --callgrind-out-file="$out" \
      "$1/bench/workbook_file_bench" >/dev/null 2>&1
    awk '/^(summary|totals):/ {print $2; exit}' "$out"
    rm -f "$out"
  }
  b=$(count "$base")
  n=$(count "$new")
  echo "$goal: $(basename "$file"): instructions of one read: base $b, new $n, base / new $(echo "scale=3; $b / $n" | bc)"
  exit 0
fi

file=$(data_file "$goal" "$rows")
# The best of READS reads in one process: "seconds cpu-seconds peak-bytes-per-cell". The time
# of a read on a virtual machine swings with how the host backs memory never touched before,
# in either build, by up to 2 x; the reads after the first of a process mostly get memory the
# host already backs, so their minimum is the figure that a second run reproduces. The peak is
# the largest of the reads'.
reads=${READS:-}
if [ -z "$reads" ]; then
  case $goal in
  csv | xls) reads=5 ;;
  *) reads=1 ;;
  esac
fi
read_once() { # build
  TABULON_BENCH_FILE="$file" TABULON_BENCH_DELIMITER=, "$1/bench/workbook_file_bench" \
    --benchmark_repetitions="$reads" --benchmark_format=console 2>/dev/null |
    awk '$1 ~ /^BM_ReadWorkbookFile.*real_time$/ {
           peak = ""
           for (i = 1; i <= NF; ++i) if ($i ~ /^peak_B\/cell=/) { peak = substr($i, 13) }
           if (best == "" || $2 + 0 < best + 0) { best = $2; cpu = $4 }
           if (peak + 0 > top + 0) top = peak
         }
         END { if (best != "") print best, cpu, top }'
}

ratios=()
echo "$goal: $(basename "$file"), $rounds rounds of the best of $reads reads, $(nproc) cores"
for round in $(seq 1 "$rounds"); do
  l0=$(load)
  b=$(read_once "$base")
  n=$(read_once "$new")
  r=$(echo "scale=3; ${b%% *} / ${n%% *}" | bc)
  ratios+=("$r")
  read -r bt bc bb <<<"$b"
  read -r nt nc nb <<<"$n"
  if [ -z "${bmin:-}" ] || [ "$(echo "$bt < $bmin" | bc)" = 1 ]; then bmin=$bt; fi
  if [ -z "${nmin:-}" ] || [ "$(echo "$nt < $nmin" | bc)" = 1 ]; then nmin=$nt; fi
  echo "round $round: base ${bt} s (cpu ${bc} s, peak ${bb} B/cell)   new ${nt} s (cpu ${nc} s, peak ${nb} B/cell)   base / new ${r} (cpu $(echo "scale=3; $bc / $nc" | bc))   load ${l0} -> $(load)"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}')
echo "$goal: minima base ${bmin} s, new ${nmin} s: speed new / base = $(echo "scale=3; $bmin / $nmin" | bc) (median of the $rounds rounds' ratios $median)"
