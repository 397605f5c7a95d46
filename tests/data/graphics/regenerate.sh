#!/bin/sh
# Rewrites the golden pictures of the drawing tests (graphics and vector maps)
# from the current code.
# Usage: tests/data/graphics/regenerate.sh [build folder, default build/test]
# Look at every picture that changed (git diff --stat, then open it) before
# checking it in.
set -e
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
build=${1:-$source_dir/build/test}
cmake --build "$build" -j3 --target test_graphics test_vector
for t in test_graphics test_vector; do
  TARVOLIN_REGENERATE_GOLDEN=1 TARVOLIN_SOURCE="$source_dir" "$build/tests/$t" --gtest_filter='*Golden*'
done
