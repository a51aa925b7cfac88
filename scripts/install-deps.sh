#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Morvane need.
# Quiet and quick when everything is already there. With --list, prints the package names only.
set -euo pipefail

packages=(
  cmake g++ make pkg-config ninja-build
  libsimdjson-dev libicu-dev libssl-dev zlib1g-dev libdeflate-dev libisal-dev libcurl4-openssl-dev
  libimgui-dev libglfw3-dev libstb-dev libfontconfig-dev libfreetype-dev libgl-dev libx11-dev
  libxrandr-dev  # GLFW's native X11 header includes Xrandr.h
  fonts-dejavu-core fonts-symbola
  googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libpugixml-dev
  clang libclang-rt-14-dev
  # What runs beside the program and its tests: FFmpeg, a private X display, xdg-open for links and
  # folders, zenity for the file choosers.
  ffmpeg xvfb xauth libgl1-mesa-dri curl xdg-utils zenity locales
)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
