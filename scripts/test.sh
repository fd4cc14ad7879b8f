#!/usr/bin/env bash
# Builds everything (plug-in, headless host, tests, benchmarks) and runs every test through CTest.
#   scripts/test.sh          all tests on the Release build in build/
#   scripts/test.sh --tsan   the engine's tests under ThreadSanitizer, in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
export CCACHE_SLOPPINESS=time_macros
# Paths relative to the checkout, so clones and worktrees share cached objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
JOBS=${JOBS:-$(nproc)}

if [ "${1:-}" = "--tsan" ]; then
  # Unit tests only (engine, preset library, processor soak); the host-level tests need the
  # uninstrumented bundle and the interface tests (message-thread code) run in the normal pass.
  cmake -S "$ROOT" -B "$ROOT/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARZEL_TSAN=ON -DQUARZEL_BUILD_BENCH=OFF
  cmake --build "$ROOT/build-tsan" -j "$JOBS" --target \
    test_dsp_math test_dsp_parameters test_dsp_blocks test_dsp_kernel test_dsp_stages test_product test_ui test_tools
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir "$ROOT/build-tsan" --output-on-failure -j "$JOBS" -LE host
  exit 0
fi

BUILD_DIR=${BUILD_DIR:-$ROOT/build}
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
