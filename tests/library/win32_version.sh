#!/usr/bin/env bash
# The version block of the Windows DLL, read back out of the DLL with the
# toolchain's windres and compared with the expected resource text.
#
# usage: win32_version.sh WINDRES DLL EXPECTED
set -uo pipefail
windres=$1 dll=$2 expected=$3
actual=$("$windres" -i "$dll" -O rc) || { echo "FAIL: $windres cannot read the resources of $dll"; exit 1; }
if ! diff -u "$expected" <(printf '%s\n' "$actual"); then
    echo "FAIL: the version block differs from $expected"
    exit 1
fi
echo "version block: FileVersion 5.50.4.785, ProductVersion 5.50"
