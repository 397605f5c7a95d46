#!/bin/sh
# Times the program's IGC reading against gpsbabel on the same 100,000-fix flight,
# and the signed IGC writing against md5sum over the same bytes (Release build).
set -e
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$(cd .. && pwd)"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/bench -j3 --target bench_igc
exec build/bench/bench/bench_igc --benchmark_repetitions=3 "$@"
