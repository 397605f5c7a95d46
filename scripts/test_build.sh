# The sanitizer build that ./test.sh and scripts/fuzz.sh share (build/test): clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors, the libraries
# instrumented for libFuzzer so the fuzz targets link from the same objects as the
# tests; the sources compiled a unity batch at a time (cmake/unity.cmake; a
# developer who wants each file compiled alone sets TARVOLIN_UNITY_BATCH=0).
# Debug information is line tables only: the sanitizers' stack traces keep file
# and line (inlined frames too) for less to compile and link.
# Sourced; run from the source tree.
test_build_dir=build/test

configure_test_build() {
  configure_sanitized "$test_build_dir" address -DTARVOLIN_FUZZ=ON
}

# The thread mode's build (build/tsan): the same compiler, flags and batches under
# ThreadSanitizer, so what compiles in the CI's build compiles here too.
configure_thread_build() {
  configure_sanitized build/tsan thread
}

# configure_sanitized DIR SANITIZER [CMAKE_OPTION...]
configure_sanitized() {
  local dir=$1 sanitizer=$2
  shift 2
  # A folder configured for another compiler (the thread mode was GCC's) starts anew.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTARVOLIN_SANITIZE="$sanitizer" -DTARVOLIN_WERROR=ON \
    -DTARVOLIN_UNITY_BATCH="${TARVOLIN_UNITY_BATCH:-8}" "$@" > /dev/null
}
