#!/usr/bin/env bash
# Builds Morvane and starts it. Arguments are passed to the program (--page WORD, --screenshot PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF >/dev/null
cmake --build build/release --target morvane
exec build/release/morvane "$@"
