#!/usr/bin/env bash
# Builds the code of COMMIT as a Release build with the benchmarks, for bench/goals.sh's BASE:
# the sources are exported from git (no worktree is made), built in DIR/build with ccache when
# there is one. About 10 minutes on 3 cores without cache hits.
#
#   bench/build-baseline.sh COMMIT DIR [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:?commit}
dir=${2:?dir}
jobs=${3:-3}
mkdir -p "$dir/src"
git -C "$root" archive "$commit" | tar -x -C "$dir/src"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_BENCH=ON "${launcher[@]}" >/dev/null
ninja -C "$dir/build" -j"$jobs" tabulon workbook_file_bench
echo "baseline build of $commit: $dir/build"
