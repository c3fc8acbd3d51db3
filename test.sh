#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the normal
# build, then the suite again under AddressSanitizer and UBSan (all but the
# tests labelled nosanitize), then the readers of outside files under
# libFuzzer for a bounded time. Under CI each test runs once: the normal
# build builds and runs only the tests labelled nosanitize.
#   SKIP_SANITIZE=1  only the normal build
#   TSAN=1           also the test programs that run jobs on threads of their
#                    own (label threads) under ThreadSanitizer, built in
#                    build-tsan/; not part of CI, whose time goal its build
#                    from cold would pass (tests/thread_sanitizer.supp says
#                    what is suppressed and why)
#   SKIP_FUZZ=1      no fuzzing of the readers of outside files
#   FUZZ_SECONDS=n   fuzzing time of each target (default: 120 s of fuzzing
#                    shared among the waves of as many targets as cores, at
#                    most 60 s a target; tests/fuzz/run_fuzzers.sh)
#   BRINDEL_BENCH=OFF  no benchmarks in the normal build (the default under
#                    CI on fewer than 8 cores)
#   BRINDEL_KILL_STEP_WRITES=n  writes kept as kill points of the kill-step
#                    tests; under CI or on fewer than 8 cores 20, else the
#                    tests' own 60 (every other change to a file always is one)
# At its end it prints the wall and CPU time of each step and of the whole.
set -euo pipefail
cd "$(dirname "$0")"
export QT_QPA_PLATFORM=offscreen

# children_cpu sets cpu to the CPU seconds (user + system) of this shell's
# finished children so far: `times` runs in the shell itself, its output
# going to a file, since in a subshell it would count the subshell's own.
steps_file=$(mktemp)
times_file=$(mktemp)
children_cpu() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 {
    n = 0
    for (i = 1; i <= NF; i++) { split($i, p, /[ms]/); n += p[1] * 60 + p[2] }
    printf "%.0f", n
  }' "$times_file")
}
started=$SECONDS
children_cpu
started_cpu=$cpu
report() {
  local status=$?
  children_cpu
  echo "test.sh: step                 wall s    CPU s"
  cat "$steps_file"
  printf 'test.sh: %-18s %8d %8d\n' "in all" $((SECONDS - started)) $((cpu - started_cpu))
  rm -f "$steps_file" "$times_file"
  exit $status
}
trap report EXIT

# step NAME command...: runs the command and notes its wall and CPU time.
step() {
  local name=$1 wall=$SECONDS before
  shift
  children_cpu
  before=$cpu
  "$@"
  children_cpu
  printf 'test.sh: %-18s %8d %8d\n' "$name" $((SECONDS - wall)) $((cpu - before)) >>"$steps_file"
}

# The kill-step tests kill a child before every change it makes to a file;
# on a small or shared machine fewer of the mere writes will do.
if [ -n "${CI:-}" ] || [ "$(nproc)" -lt 8 ]; then
  export BRINDEL_KILL_STEP_WRITES=${BRINDEL_KILL_STEP_WRITES:-20}
fi
# The benchmarks are run by hand, never by this script: on a CI machine of
# few cores their build is left out too.
if [ -n "${CI:-}" ] && [ "$(nproc)" -lt 8 ]; then
  export BRINDEL_BENCH=${BRINDEL_BENCH:-OFF}
fi

# Under CI each test runs once: the normal build builds and runs only the
# tests the sanitizer run leaves out (label nosanitize), the sanitizer build
# all the others. Elsewhere the normal build keeps every test, for quick runs
# by hand without the sanitizers.
normal_tests=all
if [ -n "${CI:-}" ] && [ -z "${SKIP_SANITIZE:-}" ]; then
  normal_tests=nosanitize
fi
step "setup and build" env BRINDEL_TESTS=$normal_tests ./setup.sh
step "tests" ctest --test-dir build --output-on-failure -j "$(nproc)"
if [ -z "${SKIP_SANITIZE:-}" ]; then
  # The benchmarks are not run under the sanitizers: not built there either;
  # nor are the tests labelled nosanitize, which run in the normal build.
  step "sanitizer build" env BUILD_DIR=build-asan BRINDEL_SANITIZE=ON BRINDEL_BENCH=OFF BRINDEL_TESTS=sanitize \
    ./setup.sh
  step "sanitizer tests" env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE nosanitize
fi
if [ -n "${TSAN:-}" ]; then
  step "thread build" env BUILD_DIR=build-tsan BRINDEL_TSAN=ON BRINDEL_BENCH=OFF BRINDEL_TESTS=threads \
    ./setup.sh
  step "thread tests" env TSAN_OPTIONS="suppressions=$PWD/tests/thread_sanitizer.supp halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -L '^threads$'
fi
if [ -z "${SKIP_FUZZ:-}" ]; then
  step "fuzzing" tests/fuzz/run_fuzzers.sh
fi
