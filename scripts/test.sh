#!/usr/bin/env bash
# Builds everything (plug-in, headless host, tests, benchmarks) and runs every test through CTest.
#   scripts/test.sh          all tests on the Release build in build/
#   scripts/test.sh --tsan   the engine's tests under ThreadSanitizer, in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
export CCACHE_SLOPPINESS=time_macros
JOBS=${JOBS:-$(nproc)}

if [ "${1:-}" = "--tsan" ]; then
  cmake -S "$ROOT" -B "$ROOT/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARZEL_TSAN=ON -DQUARZEL_BUILD_PLUGIN=OFF -DQUARZEL_BUILD_BENCH=OFF
  cmake --build "$ROOT/build-tsan" -j "$JOBS"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$ROOT/build-tsan" --output-on-failure -j "$JOBS"
  exit 0
fi

BUILD_DIR=${BUILD_DIR:-$ROOT/build}
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
