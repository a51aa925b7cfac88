#!/usr/bin/env bash
# Would a new Debian 12 machine build this? Lists every header and library a finished build used,
# finds the Debian package that owns each, and fails, naming them, for the packages that are
# neither named by the install script, nor pulled in by what it names, nor of priority required
# (the ones every Debian system has). A file under /usr that no package owns fails it too: a new
# machine would not have it.
#
#   scripts/check-packages.sh BUILD_DIR [INSTALL_SCRIPT]
#
# BUILD_DIR is a CMake build folder built with Ninja. INSTALL_SCRIPT (scripts/install-deps.sh by
# default) is asked for its packages with --list. Exit status 1 when something would be missing.
set -euo pipefail
build=${1:?usage: scripts/check-packages.sh BUILD_DIR [INSTALL_SCRIPT]}
install_script=${2:-$(dirname "$0")/install-deps.sh}
[ -f "$build/build.ninja" ] || { echo "check-packages: $build is not a Ninja build folder"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Headers: Ninja's dependency log names every file each compilation read.
ninja -C "$build" -t deps 2>/dev/null | sed -n 's/^    //p' > "$work/files"
# Libraries: absolute paths in the link commands, and -l names as the compiler would find them.
ninja -C "$build" -t commands 2>/dev/null | tr ' ' '\n' > "$work/words"
grep -E '^/.*\.(so|a)(\.[0-9.]+)?$' "$work/words" >> "$work/files" || true
for lib in $(grep -E '^-l[A-Za-z0-9_+.-]+$' "$work/words" | cut -c3- | sort -u); do
  for ext in so a; do
    found=$(${CXX:-c++} -print-file-name="lib$lib.$ext")
    if [ "$found" != "lib$lib.$ext" ]; then echo "$found" >> "$work/files"; break; fi
  done
done
# Each file by its own path and by the file its links lead to (a library's -dev link and the
# runtime library behind it belong to two packages).
grep -E '^/usr/' "$work/files" | xargs -d '\n' -r realpath -s -m | sort -u > "$work/named" || true
{ cat "$work/named"; xargs -d '\n' -r readlink -f < "$work/named"; } | sort -u > "$work/system"
if [ ! -s "$work/system" ]; then
  echo "check-packages: $build holds no record of a finished build; build it first"
  exit 2
fi

# Owners: a path dpkg does not know is asked again by its /lib form (the merged /usr keeps some
# libraries registered under /lib).
owner_of() {
  local f=$1
  for p in "$f" "${f/#\/usr\/lib\//\/lib\/}"; do
    dpkg-query -S "$p" 2>/dev/null | sed 's/: \/.*//' | tr ',' '\n' | sed 's/ //g; s/:.*//' && return 0
  done
  return 1
}
: > "$work/used"
: > "$work/unowned"
# dpkg-query takes many paths at once; only the paths it does not know are looked up one by one.
xargs -d '\n' dpkg-query -S < "$work/system" 2>/dev/null | sed 's/: \/.*//' | tr ',' '\n' |
  sed 's/ //g; s/:.*//' | grep . >> "$work/used" || true
xargs -d '\n' dpkg-query -S < "$work/system" 2>&1 >/dev/null |
  sed -n 's/^dpkg-query: no path found matching pattern //p' > "$work/unknown" || true
while IFS= read -r f; do
  [ -n "$f" ] || continue
  owner_of "$f" >> "$work/used" || echo "$f" >> "$work/unowned"
done < "$work/unknown"
sort -u "$work/used" -o "$work/used"

# What a new machine has (priority required) and what the install script brings with it.
named=$(bash "$install_script" --list | sort -u)
{
  dpkg-query -W -f='${Priority} ${Package}\n' | awk '$1 == "required" { print $2 }'
  printf '%s\n' $named
  # shellcheck disable=SC2086
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances $named 2>/dev/null | grep -v '^ ' | sed 's/:.*//; s/[<>]//g'
} | sort -u > "$work/brought"

missing=$(comm -23 "$work/used" "$work/brought")
status=0
if [ -n "$missing" ]; then
  echo "A new machine would lack these packages, which the build used and $install_script does not bring:"
  for p in $missing; do
    example=$(dpkg-query -L "$p" 2>/dev/null | grep -Fx -f - "$work/system" | head -n 1 || true)
    echo "  $p${example:+   (e.g. $example)}"
  done
  status=1
fi
if [ -s "$work/unowned" ]; then
  echo "The build used these files, which no package owns, so a new machine would not have them:"
  sed 's/^/  /' "$work/unowned"
  status=1
fi
[ $status -eq 0 ] && echo "check-packages: every package the build used is required or brought by $install_script ($(wc -l < "$work/used") packages)"
exit $status
