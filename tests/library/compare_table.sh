#!/usr/bin/env bash
# Runs the reference command and the command under test, and passes when both
# print the same table. Exit 77 from the command under test (cannot run on
# this machine) is passed on, so CTest reports the test as skipped.
#
# usage: compare_table.sh REFERENCE_CMD... -- TESTED_CMD...
set -uo pipefail
ref=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do ref+=("$1"); shift; done
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/compare-table-XXXXXX")
trap 'rm -rf "$work"' EXIT

"${ref[@]}" > "$work/reference" || { echo "FAIL: the reference command failed: ${ref[*]}"; exit 1; }
"$@" > "$work/tested"
status=$?
[ $status -eq 77 ] && exit 77
if [ $status -ne 0 ]; then
    echo "FAIL: exit status $status from: $*"
    head -5 "$work/tested"
    exit 1
fi
if ! diff -u "$work/reference" "$work/tested" > "$work/diff"; then
    echo "FAIL: the tables differ (- reference, + tested)"
    head -40 "$work/diff"
    exit 1
fi
echo "same table: $(sed -n 's/^count //p' "$work/reference") entries"
