#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to the state the build, the demo and the tests need:
# the MinGW-w64 i686 cross compilers, Wine with its 32-bit part, an X server for windows,
# input and screenshot tools, fonts with CJK glyphs, and the build tools. Safe to run again:
# when everything is already there it only checks and stays quiet.
set -euo pipefail

packages=(
  cmake ninja-build
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  googletest
  wine wine32:i386 wine64 fonts-wine fonts-wqy-microhei
  xvfb xauth xdotool imagemagick
  nsis librsvg2-bin optipng
)

missing=()
have_i386=0
dpkg --print-foreign-architectures | grep -qx i386 && have_i386=1
if [ "$have_i386" = 1 ]; then
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
else
  missing=("${packages[@]}")
fi

if [ "${#missing[@]}" -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  if [ "$have_i386" = 0 ]; then
    $sudo dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The posix-thread flavour is what we link against (std::thread, std::mutex); the alternatives
# system decides which flavour the plain names point at, so we always call the -posix names.
command -v i686-w64-mingw32-g++-posix >/dev/null
command -v wine >/dev/null
