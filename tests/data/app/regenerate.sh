#!/bin/sh
# Rewrites the golden pictures of the data model's drawing tests from the current code.
# Usage: tests/data/app/regenerate.sh [build folder, default build/test]
# Look at every picture that changed before checking it in.
set -e
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
build=${1:-$source_dir/build/test}
cmake --build "$build" -j3 --target test_app
TARVOLIN_REGENERATE_GOLDEN=1 TARVOLIN_SOURCE="$source_dir" "$build/tests/test_app" --gtest_filter='*Golden*'
