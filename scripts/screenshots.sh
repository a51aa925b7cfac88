#!/usr/bin/env bash
# Writes a picture of every page into the folder given as the first argument, at the window's
# default inner size or at the one given as the second:
#   scripts/screenshots.sh OUT_DIR [WIDTHxHEIGHT]
# Builds the program, fills a temporary data folder from the public fixtures (through the
# program's own import paths) and runs the screenshot run of each page under a private Xvfb.
set -euo pipefail
out=${1:?usage: scripts/screenshots.sh OUT_DIR [WIDTHxHEIGHT]}
size=${2:-}
if [ -n "$size" ] && ! [[ "$size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]]; then
  echo "the size is WIDTHxHEIGHT, for example 960x620"
  exit 2
fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF >/dev/null
cmake --build build/release --target morvane fill_data_folder
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" MORVANE_DATA_DIR="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

for n in $(seq 130 160); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  fi
done
[ -n "$xvfb_pid" ] || { echo "no free X display number"; exit 1; }

build/release/fill_data_folder "$MORVANE_DATA_DIR" >/dev/null

# Every page word of the command line; any other word opens the Dashboard.
# The program reads the size only in a screenshot run; below its minimum inner size it opens at that.
if [ -n "$size" ]; then export MORVANE_SCREENSHOT_SIZE="$size"; fi
for page in dashboard live providers guide timers downloads movies series favorites search settings; do
  build/release/morvane --page "$page" --screenshot "$out/$page.png"
  echo "$out/$page.png"
done
