#!/usr/bin/env bash
# Installs what is needed, builds everything into build/, and runs the main
# job: the workbench as a user sees it, headless.  The reference host loads
# the library, builds the menus (menu), starts up (on_start) and opens its
# command shell on a fresh in-memory sandbox; type command lines or script
# names, `quit` to leave.  `tools/main.sh --list` prints the table instead.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
# The same configuration as tools/test.sh, so that neither rebuilds what the other built.
cmake -S . -B build -G Ninja -DVELDRANE_WERROR=ON
cmake --build build
if [ "${1:-}" = "--list" ]; then
    build/bin/listtable
else
    build/bin/veldrane-host shell menu on_start
fi
