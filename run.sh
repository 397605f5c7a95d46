#!/usr/bin/env bash
# Builds the program (Release) and starts it; arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ensure_packages scripts/packages-build.txt
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_TESTS=OFF > /dev/null
cmake --build build/release --target tarvolin
exec build/release/tarvolin "$@"
