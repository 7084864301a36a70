#!/usr/bin/env bash
# Installs what is needed, builds everything into build/ with warnings as
# errors, and runs every test; then the same unit and scenario tests in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, and a short run
# of each fuzz target.  Ends with one line over all the phases.
#   VELDRANE_FUZZ_SECONDS  seconds per fuzz target (default 20; 0 skips fuzzing)
#   VELDRANE_SANITIZE=0    skips the sanitizer build
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
passed=0 failed=0 skipped=0 status=0 reasons=()

# Adds a CTest run's counts (from its output in $log) to the totals.
count_ctest() {
    local line total fails skips
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$line")
    fails=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<< "$line")
    skips=$(grep -cE '\(Skipped\)|\(Not Run\)' "$log" || true)
    [ -n "$total" ] && [ -n "$line" ] || { failed=$((failed + 1)); return; }
    passed=$((passed + total - fails - skips))
    failed=$((failed + fails))
    skipped=$((skipped + skips))
    if [ "$skips" -gt 0 ]; then reasons+=("$1: $skips skipped (the Wine tests when this machine cannot run 32-bit code)"); fi
}

echo "== build and test (build/)"
# The same configuration as tools/main.sh, so that neither rebuilds what the other built.
cmake -S . -B build -G Ninja -DVELDRANE_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs" 2>&1 | tee "$log" || status=1
count_ctest build

if [ "${VELDRANE_SANITIZE:-1}" != 0 ]; then
    echo "== sanitizer build and test (build-sanitize/)"
    cmake --preset sanitize
    cmake --build build-sanitize
    # Any sanitizer report aborts the process and fails its test.  The 32-bit
    # Windows tests are left to the main build: the cross-built DLL carries no
    # sanitizer.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp \
        ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE 'win32|wine|build' 2>&1 | tee "$log" || status=1
    count_ctest build-sanitize
else
    reasons+=("sanitizer build skipped (VELDRANE_SANITIZE=0)")
fi

seconds=${VELDRANE_FUZZ_SECONDS:-20}
if [ "$seconds" != 0 ]; then
    echo "== fuzz targets, ${seconds}s each (build-fuzz/)"
    cmake --preset fuzz
    cmake --build build-fuzz --target fuzz_targets
    if fuzz/run.sh build-fuzz "$seconds" 2>&1 | tee "$log"; then
        passed=$((passed + $(grep -c '^== fuzz_' "$log")))
    else
        status=1
        failed=$((failed + $(grep -c 'FAILED' "$log")))
    fi
else
    reasons+=("fuzzing skipped (VELDRANE_FUZZ_SECONDS=0)")
fi

summary="$passed passed, $failed failed"
[ "$skipped" -gt 0 ] && summary="$summary, $skipped skipped"
for r in "${reasons[@]+"${reasons[@]}"}"; do summary="$summary; $r"; done
echo "== $summary"
exit "$status"
