#!/usr/bin/env bash
# Checks the layers and the code format, builds every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, with the libFuzzer targets; a warning fails the build),
# builds the program and the tests with GCC (a warning fails that build too),
# starts a private MariaDB and sshd for the database tests, runs CTest, then runs each fuzz target
# for a bounded time. Exits non-zero when anything fails.
#   TABULON_BUILD_DIR   build folder (default build/test)
#   TABULON_GCC_BUILD_DIR folder of the GCC build of the program (default build/gcc-release)
#   TABULON_FUZZ_SECONDS seconds per fuzz target (default 20; 0 skips fuzzing)
#   TABULON_JOBS        parallel jobs (default: number of cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
bash tools/check-layers.sh
bash tools/check-format.sh

build=${TABULON_BUILD_DIR:-build/test}
jobs=${TABULON_JOBS:-$(nproc)}
fuzz_seconds=${TABULON_FUZZ_SECONDS:-20}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTABULON_SANITIZE=ON -DTABULON_FUZZ=ON -DTABULON_TESTS=ON -DTABULON_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

# The program as tools/demo.sh builds it, with GCC, warnings as errors: the other compiler's
# warnings must not reach a newcomer's first build. The tests too, so that none lands in them
# either. They are built at -O1, which keeps GCC's warnings at a fraction of the time of a
# Release build, and not run: CTest runs the clang build's.
gcc_build=${TABULON_GCC_BUILD_DIR:-build/gcc-release}
CC=gcc CXX=g++ cmake -S . -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULON_TESTS=ON \
  -DTABULON_TESTS_COMPILE_OPTIONS=-O1 -DTABULON_WERROR=ON >/dev/null
cmake --build "$gcc_build" -j "$jobs"

servers=$(mktemp -d /tmp/tabulon-test.XXXXXX)
cleanup() {
  bash tools/mariadb-test-server.sh stop "$servers/mariadb" || true
  bash tools/sshd-test-server.sh stop "$servers/sshd" || true
  rm -rf "$servers"
}
trap cleanup EXIT
eval "$(bash tools/mariadb-test-server.sh start "$servers/mariadb")"
eval "$(bash tools/sshd-test-server.sh start "$servers/sshd")"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# Fuzz targets run side by side, as many at a time as there are jobs.
fuzz_one() {
  local f=$1 name corpus seeds=()
  name=$(basename "$f")
  corpus="$servers/corpus-$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/${name%_fuzz}" ] && seeds=("fuzz/corpus/${name%_fuzz}")
  if "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 \
      "$corpus" "${seeds[@]}" > "$servers/$name.log" 2>&1; then
    echo "fuzzed $name for ${fuzz_seconds}s: no finding"
  else
    tail -60 "$servers/$name.log"
    echo "fuzz target $name failed"
    return 1
  fi
}
if [ "$fuzz_seconds" != 0 ]; then
  pids=()
  failed=0
  for f in "$build"/fuzz/*_fuzz; do
    [ -x "$f" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
    fuzz_one "$f" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  [ "$failed" = 0 ] || exit 1
fi
echo "all tests passed"
