#!/usr/bin/env bash
# The package check passes on this build with the install script as it is, and fails, naming the
# package, when a package the build needs is taken out of the install script.
#   check_packages_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=${1:?}; build=${2:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$src/scripts/check-packages.sh" "$build" "$src/scripts/install-deps.sh"

# GLFW's native X11 header includes Xrandr.h, and nothing else the script names brings it.
sed 's/\blibxrandr-dev\b//' "$src/scripts/install-deps.sh" > "$work/install-deps.sh"
if grep -q 'libxrandr-dev' "$work/install-deps.sh"; then echo "the copy still names libxrandr-dev"; exit 1; fi
if "$src/scripts/check-packages.sh" "$build" "$work/install-deps.sh" > "$work/out" 2>&1; then
  cat "$work/out"; echo "the check passed without libxrandr-dev"; exit 1
fi
cat "$work/out"
grep -q '^  libxrandr-dev ' "$work/out" || { echo "the check did not name libxrandr-dev"; exit 1; }
