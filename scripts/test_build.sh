# The sanitizer build that ./test.sh and scripts/fuzz.sh share (build/test): clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors, the libraries
# instrumented for libFuzzer so the fuzz targets link from the same objects as the
# tests. Sourced; run from the source tree.
test_build_dir=build/test

configure_test_build() {
  cmake -S . -B "$test_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DTARVOLIN_SANITIZE=address -DTARVOLIN_FUZZ=ON -DTARVOLIN_WERROR=ON > /dev/null
}
