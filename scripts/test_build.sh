# The sanitizer build that ./test.sh and scripts/fuzz.sh share (build/test): clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors, the libraries
# instrumented for libFuzzer so the fuzz targets link from the same objects as the
# tests; the sources compiled a unity batch at a time (cmake/unity.cmake; a
# developer who wants each file compiled alone sets TARVOLIN_UNITY_BATCH=0).
# Debug information is line tables only: the sanitizers' stack traces keep file
# and line (inlined frames too) for less to compile and link.
# Sourced; run from the source tree.
test_build_dir=build/test
gcc_check_dir=build/gcc-check

configure_test_build() {
  cmake -S . -B "$test_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTARVOLIN_SANITIZE=address -DTARVOLIN_FUZZ=ON -DTARVOLIN_WERROR=ON \
    -DTARVOLIN_UNITY_BATCH="${TARVOLIN_UNITY_BATCH:-8}" > /dev/null
}

# What `./test.sh thread` builds, compiled by GCC with its flags and warnings as
# errors (build/gcc-check) but not linked or run: what GCC refuses and clang lets
# through stops ./test.sh too. In unity batches and without debug information,
# it takes a fraction of the thread build's time.
compile_with_gcc() {
  cmake -S . -B "$gcc_check_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_FLAGS_DEBUG= -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DTARVOLIN_SANITIZE=thread -DTARVOLIN_WERROR=ON -DTARVOLIN_UNITY_BATCH=8 > /dev/null
  # Every object of the build but the benchmarks' (the thread mode builds none).
  local objects
  objects=$(ninja -C "$gcc_check_dir" -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p' | grep -v '^bench/')
  ninja -C "$gcc_check_dir" $objects
}
