#!/usr/bin/env bash
# Builds every test and runs them, as the CI does: warnings are errors, the
# layer rule is checked, and the tests run under sanitizers.
#   ./test.sh          all tests, AddressSanitizer and UndefinedBehaviorSanitizer,
#                      then every fuzz target for a few seconds (scripts/fuzz.sh)
#   ./test.sh quick    the same without the tests labelled slow
#   ./test.sh thread   all but the slow tests under ThreadSanitizer (build/tsan)
# One test after a build: build/test/tests/test_<layer> --gtest_filter='Suite.Name'
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ensure_packages scripts/packages-build.txt scripts/packages-test.txt
mode=${1:-all}
case "$mode" in
  all | quick) dir=build/test sanitize=address ;;
  thread) dir=build/tsan sanitize=thread ;;
  *)
    echo "usage: ./test.sh [quick|thread]" >&2
    exit 2
    ;;
esac
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVOLIN_SANITIZE="$sanitize" -DTARVOLIN_WERROR=ON > /dev/null
cmake --build "$dir"
cd "$dir"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Mesa's software rasteriser (loaded by SDL in the real-window tests) races between
# its own uninstrumented worker threads; one thread keeps it out of the report.
if [ "$mode" = thread ]; then export LP_NUM_THREADS=0; fi
select=()
[ "$mode" = all ] || select=(-LE slow)
ctest --output-on-failure -j "$(nproc)" --timeout 600 "${select[@]}"
if [ "$mode" = all ]; then
  cd ../..
  scripts/fuzz.sh 3  # about two minutes for the thirty-odd targets
fi
