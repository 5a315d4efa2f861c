#!/usr/bin/env bash
# Renders the uninstaller's icon from its SVG source into a multi-size .ico (16 to 256 px).
# The 16 and 24 px frames stay bitmaps, which every Windows reads and which the shell's small
# icons use; 32 px and up are stored as PNG (read since Vista), compressed again by optipng,
# 8-bit RGBA kept. Needs rsvg-convert (librsvg2-bin), optipng, ImageMagick and python3; the
# result is committed, so the build needs none of them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
for s in 16 24 32 48 64 256; do
  rsvg-convert -w $s -h $s "$here/uninstall.svg" -o "$tmp/$s.png"
done
for s in 32 48 64 256; do
  # The colour type and bit depth stay as rendered: some icon readers take only 32-bit PNGs.
  optipng -quiet -o7 -strip all -nb -nc -np "$tmp/$s.png"
done
python3 "$here/make-ico.py" "$here/uninstall.ico" --bmp "$tmp"/16.png "$tmp"/24.png \
  --png "$tmp"/32.png "$tmp"/48.png "$tmp"/64.png "$tmp"/256.png
