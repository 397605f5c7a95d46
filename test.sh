#!/usr/bin/env bash
# Builds every test and runs them, as the CI does: warnings are errors, the
# layer rule is checked, and the tests run under sanitizers.
#   ./test.sh          all tests under AddressSanitizer and UndefinedBehaviorSanitizer
#                      (clang, build/test), then every fuzz target for a few seconds
#                      (scripts/fuzz.sh) from the same build; the benchmarks are built
#                      too, so none stops compiling unseen; and the running program
#                      and the tests that start threads under ThreadSanitizer (its
#                      thread build: the program, its plug-ins, the request client
#                      and test_hilos only), beside the tests
#   ./test.sh quick    the same without the tests labelled slow and the fuzzing
#   ./test.sh thread   all but the slow tests under ThreadSanitizer (clang, build/tsan)
# At its end it prints the wall time of each stage.
# One test after a build: build/test/tests/test_<layer> --gtest_filter='Suite.Name'
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
. scripts/test_build.sh

# stage NAME: closes the stage running (its wall time is kept) and opens NAME.
stage_names=() stage_times=() stage_now="" stage_t0=""
stage() {
  local now=$EPOCHREALTIME
  if [ -n "$stage_now" ]; then
    stage_names+=("$stage_now")
    stage_times+=("$(awk -v a="$stage_t0" -v b="$now" 'BEGIN { printf "%.1f", b - a }')")
  fi
  stage_now=$1 stage_t0=$now
}
report_stages() {
  local status=$? i total=0
  stage ""
  [ ${#stage_names[@]} -gt 0 ] || return $status
  echo "== wall time of each stage (s)"
  for i in "${!stage_names[@]}"; do
    printf '  %-10s %8s\n' "${stage_names[$i]}" "${stage_times[$i]}"
    total=$(awk -v a="$total" -v b="${stage_times[$i]}" 'BEGIN { print a + b }')
  done
  printf '  %-10s %8.1f\n' total "$total"
  return $status
}
trap report_stages EXIT

mode=${1:-all}
case "$mode" in
  all | quick) dir=$test_build_dir ;;
  thread) dir=build/tsan ;;
  *)
    echo "usage: ./test.sh [quick|thread]" >&2
    exit 2
    ;;
esac
stage packages
ensure_packages scripts/packages-build.txt scripts/packages-test.txt
# Every program the tests run comes from a package these lists name, so a fresh
# machine gets it too.
python3 scripts/check_test_tools.py
stage configure
if [ "$mode" = thread ]; then
  configure_thread_build
else
  configure_test_build
fi
stage build
if [ "$mode" = thread ]; then
  cmake --build "$dir"
else
  cmake --build "$dir" --target all bench
fi
# thread_run: the running program (tests/programa_hilos.py) and the tests that
# start threads (test_hilos: the model with its threads, a mobile fed by the
# real-time thread, the real-time thread, the live track's file thread) under
# ThreadSanitizer, from a thread build of what they need: the program, its
# plug-ins, the request client and that one small test program. It goes beside
# the other tests: the build, at the lowest priority, takes the cores they leave
# while they wait on windows, devices and time-outs, and the runs mostly wait on
# their feeds and threads.
thread_run() {
  local t0=$EPOCHREALTIME
  configure_thread_build
  nice -n 19 cmake --build build/tsan --target tarvolin cliente_api test_hilos
  echo "== thread build: $(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s"
  ctest --test-dir build/tsan --output-on-failure --timeout 600 -j 2 \
    -R '^(program[.]ThreadsOfARunningProgramReportNoRace|test_hilos[.]ThreadedTestsReportNoRace)$'
}
stage tests
# intercept_tls_get_addr=0: the sanitizer runtime of clang 14 takes some malloc'd thread-local
# blocks for an old glibc header, and its leak tracer then crashes at exit ("Tracer caught
# signal 11") after every test passed; only modules loaded with dlopen keep thread-locals
# outside the leak scan with it off.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Mesa's software rasteriser (loaded by SDL in the real-window tests) races between
# its own uninstrumented worker threads; one thread keeps it out of the report.
if [ "$mode" = thread ]; then export LP_NUM_THREADS=0; fi
select=()
[ "$mode" = all ] || select=(-LE slow)
thread_pid=""
if [ "$mode" = all ]; then
  thread_run > build/thread-run.log 2>&1 &
  thread_pid=$!
fi
status=0
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600 "${select[@]}" || status=$?
if [ -n "$thread_pid" ]; then
  wait "$thread_pid" || status=1
  echo "== the running program under ThreadSanitizer (build/thread-run.log)"
  cat build/thread-run.log
fi
[ $status = 0 ] || exit $status
if [ "$mode" = all ]; then
  stage fuzz
  scripts/fuzz.sh --built 3  # the forty-odd targets, one a core: a minute or two
fi
