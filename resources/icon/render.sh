#!/usr/bin/env bash
# Renders the uninstaller's icon from its SVG source into a multi-size .ico (16 to 256 px).
# Needs rsvg-convert (librsvg2-bin) and ImageMagick; the result is committed, so the build
# needs neither.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
for s in 16 24 32 48 64 256; do
  rsvg-convert -w $s -h $s "$here/uninstall.svg" -o "$tmp/$s.png"
done
/usr/bin/convert "$tmp"/16.png "$tmp"/24.png "$tmp"/32.png "$tmp"/48.png "$tmp"/64.png "$tmp"/256.png "$here/uninstall.ico"
