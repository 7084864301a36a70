#!/usr/bin/env bash
# Installs what is needed, builds everything into build/ with warnings as
# errors, and runs every test; then the same unit and scenario tests in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run
# of each fuzz target.
#   VELDRANE_FUZZ_SECONDS  seconds per fuzz target (default 20; 0 skips fuzzing)
#   VELDRANE_SANITIZE=0    skips the sanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
jobs=$(nproc)

echo "== build and test (build/)"
cmake -S . -B build -G Ninja -DVELDRANE_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${VELDRANE_SANITIZE:-1}" != 0 ]; then
    echo "== sanitizer build and test (build-sanitize/)"
    cmake --preset sanitize
    cmake --build build-sanitize
    # Any sanitizer report aborts the process and fails its test.  The 32-bit
    # Windows tests are left to the main build: the cross-built DLL carries no
    # sanitizer.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE 'win32|wine|build'
fi

seconds=${VELDRANE_FUZZ_SECONDS:-20}
if [ "$seconds" != 0 ]; then
    echo "== fuzz targets, ${seconds}s each (build-fuzz/)"
    cmake --preset fuzz
    cmake --build build-fuzz --target fuzz_targets
    fuzz/run.sh build-fuzz "$seconds"
fi
