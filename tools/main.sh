#!/usr/bin/env bash
# Installs what is needed, builds everything into build/, and runs the main
# job: the table as the native library hands it out.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
build/bin/listtable
