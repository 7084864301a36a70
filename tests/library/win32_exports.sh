#!/usr/bin/env bash
# The Windows DLL's headers, read with the toolchain's objdump: a 32-bit x86
# DLL exporting exactly script_Get at ordinal 1 and script_Info at ordinal 2,
# undecorated, and importing from KERNEL32.dll alone (no C runtime, no MinGW
# runtime DLL).
#
# usage: win32_exports.sh OBJDUMP DLL
set -uo pipefail
objdump=$1 dll=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

dump=$("$objdump" -p "$dll") || { echo "FAIL: $objdump -p $dll"; exit 1; }

grep -q 'file format pei-i386' <<<"$dump" || fail "not a 32-bit x86 PE file"
grep -qE '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$dump" || fail "optional header is not PE32"
grep -qE '^[[:space:]]+DLL$' <<<"$dump" || fail "the DLL flag is not set"
grep -qE '^Name[[:space:]]+[0-9a-f]+ ScriptDll\.dll$' <<<"$dump" || fail "the export table does not name ScriptDll.dll"
grep -qE '^Ordinal Base[[:space:]]+1$' <<<"$dump" || fail "ordinal base is not 1"

# Export Address Table: two entries, ordinals 1 and 2.
ordinals=$(sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' <<<"$dump" |
    sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] +base\[ *\([0-9]*\)\].*/\1:\2/p' | tr '\n' ' ')
[ "$ordinals" = "0:1 1:2 " ] || fail "export address table is [$ordinals], expected [0:1 1:2 ]"

# [Ordinal/Name Pointer] Table: each name with its ordinal less the base.
# Exactly two names, undecorated (no leading underscore, no @n suffix).
names=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
    sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' | tr '\n' ',')
[ "$names" = "0 script_Get,1 script_Info," ] ||
    fail "export names are [$names], expected script_Get at ordinal 1 and script_Info at ordinal 2"

imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')
for dllname in $imports; do
    case $dllname in
        kernel32.dll) ;;
        *) fail "imports $dllname (the DLL links no runtime: KERNEL32.dll only)" ;;
    esac
done

if [ "$failures" -ne 0 ]; then
    echo "$dump" | sed -n '/Export Tables/,/Base Relocations/p'
    exit 1
fi
echo "exports: script_Get @1, script_Info @2; imports: $imports"
