#!/usr/bin/env bash
# Runs every fuzz target for a fixed time, seeded from the project's real
# scripts and scenarios and from the regression inputs of earlier finds.
#   fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET
# A crash, a leak, a sanitizer report or a hang past the timeout fails the run;
# the input that did it is left in BUILD_DIR/fuzz-findings/<target>/.
set -euo pipefail
build=${1:?build folder}
seconds=${2:-30}
top=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in fuzz_parser fuzz_interp fuzz_scenario fuzz_scriptpack; do
    exe="$build/bin/$target"
    [ -x "$exe" ] || continue
    work="$build/fuzz-work/$target"
    findings="$build/fuzz-findings/$target"
    rm -rf "$work" && mkdir -p "$work" "$findings"
    seeds=()
    case $target in
        fuzz_parser|fuzz_interp|fuzz_scriptpack)
            while IFS= read -r d; do seeds+=("$d"); done < <(find "$top/scripts" -mindepth 1 -type d) ;;
        fuzz_scenario)
            while IFS= read -r d; do seeds+=("$d"); done < <(find "$top/tests/scenarios" -mindepth 1 -type d) ;;
    esac
    [ -d "$top/fuzz/regressions/$target" ] && seeds+=("$top/fuzz/regressions/$target")
    echo "== $target: ${seconds}s"
    if ! "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
            -artifact_prefix="$findings/" -print_final_stats=1 "$work" "${seeds[@]}" \
            > "$build/fuzz-work/$target.log" 2>&1; then
        echo "$target FAILED; see $build/fuzz-work/$target.log and $findings/"
        tail -40 "$build/fuzz-work/$target.log"
        status=1
    fi
    grep -E 'stat::number_of_executed_units|stat::average_exec_per_sec' "$build/fuzz-work/$target.log" || true
done
exit $status
