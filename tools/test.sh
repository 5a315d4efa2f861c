#!/usr/bin/env bash
# The whole test suite from a fresh machine: install what is missing, configure, build, and
# run every test under Wine, in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32
# As many cases at a time as the machine has cores (nproc counts only the cores this job may
# use); the cases that share prefix state hold locks that keep them apart (see
# cmake/QXTesting.cmake). A -j among the arguments wins over this one.
ctest --preset win32 -j "$(nproc)" "$@"
