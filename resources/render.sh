#!/usr/bin/env bash
# Renders every skin source (res/*.svg, theme/gui/*.svg) into the PNG beside it, at the pixel
# size written in the SVG's own width and height (name.png), and again at twice that size for
# high display scales (name@2x.png, which the library draws at 125 % and above, filtered down
# to the window's scale), and then the application icon. Needs
# rsvg-convert (librsvg2-bin) and ImageMagick at /usr/bin/convert; the PNGs are committed, so the
# build needs neither. skin.py rewrites the SVGs from the shared palette when that changes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
status=0
for svg in "$here"/res/*.svg "$here"/theme/gui/*.svg; do
  # The first width and height attributes are those of the root element.
  w=$(grep -o -m1 'width="[0-9]*"' "$svg" | head -n1 | tr -dc 0-9)
  h=$(grep -o -m1 'height="[0-9]*"' "$svg" | head -n1 | tr -dc 0-9)
  if [ -z "$w" ] || [ -z "$h" ]; then
    echo "render: no pixel size in $svg" >&2
    status=1
    continue
  fi
  for factor in 1 2; do
    suffix=""
    [ "$factor" = 1 ] || suffix="@${factor}x"
    rsvg-convert --width $((w * factor)) --height $((h * factor)) --format png "$svg" --output "$tmp/out.png"
    # rsvg-convert drops the alpha channel of a fully opaque picture; every skin image is to
    # be 8-bit RGBA (colour type 6), so ImageMagick writes it again as PNG32, pixels
    # unchanged, without the date and time chunks that would make each run differ.
    /usr/bin/convert "$tmp/out.png" -strip -define png:exclude-chunks=date,time PNG32:"${svg%.svg}${suffix}.png"
  done
done
"$here/icon/render.sh"
exit $status
