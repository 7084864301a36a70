#!/usr/bin/env bash
# The build regenerates the table when a script is changed, added or removed,
# and stops, naming the file, when a source breaks the rules.
#
# usage: rebuild_test.sh SCRIPTPACK CMAKE_MODULE_DIR CMAKE GENERATOR
set -euo pipefail
scriptpack=$1 modules=$2 cmake=$3 generator=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/scriptpack-rebuild-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/src/scripts/startup" "$work/src/scripts/menus"
cat > "$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(rebuild NONE)
include($modules/ScriptPack.cmake)
scriptpack_generate(SCRIPTS_DIR \${CMAKE_SOURCE_DIR}/scripts
                    OUTPUT \${CMAKE_BINARY_DIR}/table.cpp
                    PACKER $scriptpack)
add_custom_target(table ALL DEPENDS \${CMAKE_BINARY_DIR}/table.cpp)
CMAKE
printf '** Do nothing\n' > "$work/src/scripts/startup/\$\$dummyScript.zqscr"
printf 'Echo one\n' > "$work/src/scripts/menus/one.zqscr"

"$cmake" -S "$work/src" -B "$work/build" -G "$generator" > "$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }

build() { "$cmake" --build "$work/build" > "$work/build.log" 2>&1; }
table() { cat "$work/build/table.cpp"; }

build || { cat "$work/build.log"; fail "first build"; }
table | grep -q '^// 2 entries\.$' || fail "first table should have 2 entries"

printf 'Echo two\n' > "$work/src/scripts/menus/two.zqscr"
build || fail "build after adding a script"
table | grep -q '^// 3 entries\.$' || fail "adding a script did not regenerate the table"

printf 'Echo changed\n' > "$work/src/scripts/menus/one.zqscr"
build || fail "build after changing a script"
table | grep -q 'Echo changed' || fail "changing a script did not regenerate the table"

mkdir -p "$work/src/scripts/deep/er"
mv "$work/src/scripts/menus/two.zqscr" "$work/src/scripts/deep/er/two.zqscr"
build || fail "build after moving a script"
table | grep -q 'deep/er/two.zqscr' || fail "moving a script into a new subfolder did not regenerate the table"

rm "$work/src/scripts/deep/er/two.zqscr"
build || fail "build after removing a script"
table | grep -q '^// 2 entries\.$' || fail "removing a script did not regenerate the table"

printf 'Echo 1\r\n' > "$work/src/scripts/menus/crlf.zqscr"
if build; then fail "a carriage return did not stop the build"; fi
grep -qF "scriptpack: $work/src/scripts/menus/crlf.zqscr: carriage return at line 1" "$work/build.log" ||
    { cat "$work/build.log"; fail "the build log does not name the file with the carriage return"; }
rm "$work/src/scripts/menus/crlf.zqscr"

printf 'Echo 1\n' > "$work/src/scripts/menus/ONE.zqscr"
if build; then fail "names differing only in case did not stop the build"; fi
grep -qF "scriptpack: $work/src/scripts/menus/one.zqscr: script name 'one' clashes with 'ONE'" "$work/build.log" ||
    { cat "$work/build.log"; fail "the build log does not name the clashing file"; }
rm "$work/src/scripts/menus/ONE.zqscr"

build || fail "build after fixing the sources"
table | grep -q '^// 2 entries\.$' || fail "the table after fixing the sources should have 2 entries"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "table regenerated on change, add, move and remove; bad sources stop the build"
