#!/usr/bin/env bash
# Installs what is needed, builds everything into build/ with warnings as
# errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DVELDRANE_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
