#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers of outside files with clang
# (tests/fuzz/CMakeLists.txt, apart from the main GCC build) and runs them
# for a bounded time, starting from the seed corpus in
# tests/fuzz/corpus/<target>: as many side by side as there are cores, in
# waves, so the wall time stays within FUZZ_WALL_SECONDS on few cores too.
#   FUZZ_SECONDS=n           time of each target (default: FUZZ_WALL_SECONDS
#                            shared among the waves, at most 60 and at least 20)
#   FUZZ_WALL_SECONDS=120    fuzzing time of all waves together
#   FUZZ_BUILD_DIR=build-fuzz
#   FUZZ_CC, FUZZ_CXX        compilers (clang, clang++)
#   BUILD_JOBS=n             parallel compile jobs (default: all cores)
# A crash leaves its input as <build dir>/crash-<target>-* and fails the script.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
case "$OUT" in /*) ;; *) OUT="$ROOT/$OUT" ;; esac
TARGETS=(mht_reader kpx_draw zrv_uni fld_file char_block template_table template_file office_archive ocrctl_tiff
         image_reader ocrctl_inputs)

cores=$(nproc)
waves=$(( (${#TARGETS[@]} + cores - 1) / cores ))
if [ -n "${FUZZ_SECONDS:-}" ]; then
  seconds_each=$FUZZ_SECONDS
else
  seconds_each=$(( ${FUZZ_WALL_SECONDS:-120} / waves ))
  (( seconds_each > 60 )) && seconds_each=60
  (( seconds_each < 20 )) && seconds_each=20
fi
echo "fuzz: ${#TARGETS[@]} targets, $waves wave(s) of at most $cores, $seconds_each s each"

options=()
# As setup.sh: no ccache, line tables only and unity files under CI, which
# builds from cold.
if [ -n "${CI:-}" ]; then
  options+=(-DBRINDEL_LINE_TABLES=ON -DBRINDEL_UNITY=ON)
elif command -v ccache >/dev/null 2>&1; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O1 and assertions on (no NDEBUG): quick to build, and an assertion that
# fails is a finding.
CC=${FUZZ_CC:-clang} CXX=${FUZZ_CXX:-clang++} cmake -S "$ROOT" -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DBRINDEL_FUZZ=ON -DBRINDEL_BENCH=OFF "${options[@]}" >/dev/null
cmake --build "$OUT" -j "${BUILD_JOBS:-$cores}" --target "${TARGETS[@]/%/_fuzzer}"

# No leak checking: LeakSanitizer needs ptrace, which containers often deny.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for (( first = 0; first < ${#TARGETS[@]}; first += cores )); do
  wave=("${TARGETS[@]:first:cores}")
  pids=()
  for t in "${wave[@]}"; do
    corpus="$OUT/corpus/$t"
    mkdir -p "$corpus"
    # -close_fd_mask=1: the readers' diagnostics on stdout are noise here.
    "$OUT/bin/${t}_fuzzer" "$corpus" "$ROOT/tests/fuzz/corpus/$t" \
      -max_total_time="$seconds_each" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$OUT/crash-$t-" \
      >"$OUT/$t.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!wave[@]}"; do
    t=${wave[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz $t: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/$t.log" | grep -o '[0-9]*$') runs)"
    else
      echo "fuzz $t: FAILED, see $OUT/$t.log"
      tail -n 40 "$OUT/$t.log"
      status=1
    fi
  done
done
exit $status
