#!/usr/bin/env bash
# The whole test suite from a fresh machine: install what is missing, configure, build, and
# run every test under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32
ctest --preset win32 "$@"
