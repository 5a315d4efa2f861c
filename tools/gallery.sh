#!/usr/bin/env bash
# The widget gallery (tools/gallery, never shipped) in a Wine session of its own
# (build/win32/gallery-wine/, a fresh prefix each time).
#
#   tools/gallery.sh [--state NAME] [--dpi N]                  shows the gallery until it is
#                                                               closed (on $DISPLAY when set,
#                                                               else on the session's Xvfb)
#   tools/gallery.sh [--state NAME] [--dpi N] --screenshot FILE saves a picture of the window
#                                                               in that state and closes it
#   tools/gallery.sh --list-states                              the states --state takes
#
# --dpi sets the prefix's LogPixels (96 when not given), so the gallery comes up at that
# display scale. Build first: cmake --build --preset win32 --target gallery kmaccess.
set -euo pipefail
cd "$(dirname "$0")/.."

state=normal
dpi=96
shot=""
list=0
while [ $# -gt 0 ]; do
  case "$1" in
    --state) state="$2"; shift 2 ;;
    --dpi) dpi="$2"; shift 2 ;;
    --screenshot) shot="$2"; shift 2 ;;
    --list-states) list=1; shift ;;
    *) echo "usage: tools/gallery.sh [--state NAME] [--dpi N] [--screenshot FILE] | --list-states" >&2; exit 2 ;;
  esac
done

bin=build/win32/bin
root=build/win32/gallery-wine
for exe in gallery.exe kmaccess.exe; do
  [ -f "$bin/$exe" ] || { echo "missing $bin/$exe: cmake --build --preset win32 --target gallery kmaccess" >&2; exit 1; }
done
[ -z "$shot" ] || command -v import >/dev/null || { echo "import (ImageMagick) is missing" >&2; exit 1; }
case "$shot" in ""|/*) ;; *) shot="$PWD/$shot" ;; esac

tools/wine-run --root "$root" down >/dev/null 2>&1 || true
rm -rf "$root/prefix"
trap 'tools/wine-run --root "$root" down >/dev/null 2>&1 || true' EXIT
tools/wine-run --root "$root" up
eval "$(tools/wine-run --root "$root" env)"

if [ "$list" = 1 ]; then
  wine "$bin/gallery.exe" --list-states | tr -d '\r'
  exit 0
fi
if [ "$dpi" != 96 ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
fi

if [ -z "$shot" ]; then
  wine "$bin/gallery.exe" --state "$state"
  exit $?
fi

wine "$bin/gallery.exe" --state "$state" &
gallery=$!
# The gallery's window: the session is ours alone, so the only window of our class is its.
line=$(wine "$bin/kmaccess.exe" wait all 20000 | tr -d '\r' | grep '^window' | head -n 1) \
  || { echo "the gallery showed no window" >&2; kill "$gallery" 2>/dev/null; exit 1; }
pid=$(sed 's/.*pid=\([0-9]*\).*/\1/' <<<"$line")
hwnd=$(sed 's/.*hwnd=\([^\t]*\).*/\1/' <<<"$line")
# Let the first frames and any state's animation end before the picture.
sleep 1.5
line=$(wine "$bin/kmaccess.exe" windows "$pid" | tr -d '\r' | grep "hwnd=$hwnd")
read -r X Y W H < <(sed 's/.*rect=\([-0-9]*\),\([-0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/' <<<"$line")
# The window holds its shadow margin; a maximised one may start above the screen's edge.
[ "$X" -ge 0 ] || { W=$((W + X)); X=0; }
[ "$Y" -ge 0 ] || { H=$((H + Y)); Y=0; }
import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$shot"
echo "screenshot: $shot (${W}x${H} at ${X},${Y}, state $state, $dpi dpi)"
wine "$bin/kmaccess.exe" post "$hwnd" 0x10 0 0 >/dev/null
wait "$gallery" || true
