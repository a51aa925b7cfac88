#!/usr/bin/env bash
# Builds Morvane with its tests and runs the whole suite: once as released (warnings are errors),
# once under AddressSanitizer and UndefinedBehaviorSanitizer; fuzzes the readers briefly, and checks
# that a new machine would have everything the release build used.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# The window tests need an X display; start a private one when there is none.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
      export DISPLAY=":$n"
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
fi

build_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
run_tests() { (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 600); }
run_suite() { build_suite "$@"; run_tests "$1"; }

# The release suite runs last so its summary closes the output.
echo "== sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WERROR=ON -DMORVANE_SANITIZE=ON -DMORVANE_BENCH=OFF

echo "== thread sanitizer: the scheduler thread beside the UI, and list answers read on worker threads"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WERROR=ON -DMORVANE_TSAN=ON -DMORVANE_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target test_recorder test_providers
TSAN_OPTIONS=halt_on_error=1 build/tsan/test_recorder --gtest_filter='RecorderConcurrency.*'
TSAN_OPTIONS=halt_on_error=1 build/tsan/test_providers \
  --gtest_filter='XtreamJson.Streamed*:XtreamCatalogue.ListsRead*:XtreamCatalogue.LargeList*:XtreamCatalogue.ListThatCannot*'

echo "== fuzz: the readers of guides, playlists, server answers and data files, briefly, under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_FUZZ=ON -DMORVANE_TESTS=OFF -DMORVANE_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_xmltv fuzz_m3u fuzz_xtream_answer fuzz_data_file_readers
fixtures="$PWD/tests/fixtures/public"
for t in xmltv:xmltv m3u:m3u xtream_answer:xtream data_file_readers:; do
  name=${t%%:*}; seeds=${t#*:}
  mkdir -p "build/fuzz/corpus-$name"
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "build/fuzz/fuzz_$name" -max_total_time=30 -max_len=16384 \
      -print_final_stats=0 "build/fuzz/corpus-$name" ${seeds:+"$fixtures/$seeds"} >"build/fuzz/$name.log" 2>&1; then
    tail -n 60 "build/fuzz/$name.log"
    echo "fuzz_$name found a crash"
    exit 1
  fi
  tail -n 1 "build/fuzz/$name.log"
done

echo "== release build"
build_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_WERROR=ON
# Every header and library the build used must come from a new machine or from install-deps.sh,
# so a missing install step fails here even where the package happens to be installed.
scripts/check-packages.sh build/test
run_tests build/test
