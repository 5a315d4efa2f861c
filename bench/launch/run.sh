#!/usr/bin/env bash
# Times how long a user waits from starting uninstall.exe until its prompt window shows,
# against the launch-to-exit time of a trivial GUI program of ours, in a fresh private Wine
# session:
#   prompt   the stand-in QX installed with qxsetup.exe (as the demo does), then the
#            product's own uninstall.exe started as a double click starts it (no arguments),
#            timed until its 297 x 187 prompt window is visible; the window is then sent
#            WM_CLOSE (the prompt's Cancel) and the program's end awaited, untimed
#   trivial  trivial_exe.exe, a WIN32-subsystem program that returns at once, lying in the
#            same folder, timed until it has exited
#   bare     bare_window.exe: GDI+ started and one 297 x 187 layered window filled with one
#            colour and shown, timed like the prompt: the floor of showing any layered window
#            (the USER and GDI+ start-up a trivial program never pays)
# All are started and timed by launch_timer.exe inside the session (QueryPerformanceCounter
# from just before CreateProcessW), interleaved one run of each in turn; the script prints
# every time, the median of each and the ratios both as the ratio of the medians and as the
# median of the ratios within each run.
#
#   bench/launch/run.sh [runs]   (default 9; build with the win32 preset first)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-9}
bin="$top/build/win32/bin"
root="$top/build/win32/bench-launch-wine"
for exe in uninstall.exe qxsetup.exe trivial_exe.exe bare_window.exe launch_timer.exe; do
  [ -f "$bin/$exe" ] || { echo "missing $bin/$exe: run cmake --build --preset win32 first" >&2; exit 1; }
done
# shellcheck source=bench/removal/tree.sh
source "$top/bench/removal/tree.sh"

run() { "$top/tools/wine-run" --root "$root" "$@"; }
# Whatever happens, our Wine session stops and its prefix goes.
finish() {
  local status=$?
  run down || true
  rm -rf "$root/prefix"
  exit "$status"
}
run down >/dev/null 2>&1 || true
rm -rf "$root/prefix"
trap finish EXIT
run up
eval "$("$top/tools/wine-run" --root "$root" env)"

product='C:\Program Files (x86)\QX Voice'
wine "$bin/qxsetup.exe" "$product" >/dev/null
cp "$bin/trivial_exe.exe" "$bin/bare_window.exe" "$bin/launch_timer.exe" "$WINEPREFIX/drive_c/Program Files (x86)/QX Voice/"
timer="$product\\launch_timer.exe"

names=("prompt" "trivial" "bare")
method() {
  case "$1" in
    0) wine "$timer" window 297 187 "$product\\uninstall.exe" ;;
    1) wine "$timer" exit "$product\\trivial_exe.exe" ;;
    2) wine "$timer" window 297 187 "$product\\bare_window.exe" ;;
  esac
}
time_one() {
  local out
  if ! out=$(method "$1" 2>&1 | tr -d '\r'); then
    echo "${names[$1]} failed: $out" >&2; exit 1
  fi
  seconds=$(sed -n 's/^\(window\|exit\): //p' <<<"$out")
  [ -n "$seconds" ] || { echo "${names[$1]}: no time in: $out" >&2; exit 1; }
}

declare -a times
for r in $(seq "$runs"); do
  line="run $r:"
  for m in 0 1 2; do
    time_one "$m"
    times[$m]="${times[$m]:-} $seconds"
    line="$line  ${names[$m]} $seconds"
  done
  echo "$line"
done

echo
prompt=$(printf '%s\n' ${times[0]} | median)
trivial=$(printf '%s\n' ${times[1]} | median)
bare=$(printf '%s\n' ${times[2]} | median)
per_run() { paste <(printf '%s\n' ${times[$1]}) <(printf '%s\n' ${times[$2]}) | awk '{ printf "%.4f\n", $1 / $2 }' | median; }
echo "launch-to-prompt-s: $prompt"
echo "trivial-launch-to-exit-s: $trivial"
echo "bare-layered-window-s: $bare"
awk -v a="$bare" -v b="$trivial" 'BEGIN { printf "bare-window-vs-trivial (of medians): %.2f\n", a / b }'
echo "bare-window-vs-trivial (median per run): $(printf '%.2f' "$(per_run 2 1)")"
awk -v a="$prompt" -v b="$bare" 'BEGIN { printf "prompt-vs-bare-window (of medians): %.2f\n", a / b }'
echo "prompt-vs-bare-window (median per run): $(printf '%.2f' "$(per_run 0 2)")"
awk -v a="$prompt" -v b="$trivial" 'BEGIN { printf "prompt-vs-trivial (of medians): %.2f\n", a / b }'
echo "prompt-vs-trivial (median per run): $(printf '%.2f' "$(per_run 0 1)")"
