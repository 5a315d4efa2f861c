#!/usr/bin/env bash
# Times the interactive removal of the same tree of 10,000 small files in 100 folders that
# run.sh removes, against the silent removal of it, each run on a fresh copy of the tree in
# the same Wine prefix:
#   silent       uninstall.exe -silencedelete -path <tree>: no window; timed until it exits
#   interactive  uninstall.exe -delete -path <tree>, as the relocated copy is started: the
#                progress window shows, its bar is driven by the removal, then registry
#                entries and shortcuts are removed and the window enters its done state;
#                timed until the done state is reached (the log line "Clean finish, stop
#                timer.", written as the window switches), which is what the user waits for.
#                Closing it takes a click, which is not the program's time: the window is
#                then sent WM_CLOSE and the program's end is awaited, untimed.
# Both are started and timed the same way, by launch_timer.exe from inside the session
# (QueryPerformanceCounter from just before CreateProcessW), so the start of one Windows
# process is in both. The log is deleted before every run of either, so that neither pays
# for emptying a full one. The two run interleaved; the script prints every time, the median
# of each, the interactive run's time to its window, and the ratio both as the ratio of the
# medians and as the median of the ratios within each run.
#
#   bench/removal/interactive.sh [runs]   (default 7; build with the win32 preset first)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-7}
bin="$top/build/win32/bin"
root="$top/build/win32/bench-wine"
for exe in uninstall.exe launch_timer.exe; do
  [ -f "$bin/$exe" ] || { echo "missing $bin/$exe: run cmake --build --preset win32 first" >&2; exit 1; }
done
# shellcheck source=bench/removal/tree.sh
source "$top/bench/removal/tree.sh"

start_session
master="$work/master"
make_tree "$master"
cp "$bin/uninstall.exe" "$bin/launch_timer.exe" "$work/"

user=$(id -un)
log_unix="$drive_c/users/$user/AppData/Roaming/kelmora/qx/setup/unistV2.log"
log_win="C:\\users\\$user\\AppData\\Roaming\\kelmora\\qx\\setup\\unistV2.log"
target='C:\qxbench\run'
names=("silent" "interactive")
# Prints the figures of one run of method $1 (`exit: s` or `window: s` and `log: s`).
method() {
  case "$1" in
    0) wine 'C:\qxbench\launch_timer.exe' exit 'C:\qxbench\uninstall.exe' -silencedelete -path "$target" ;;
    1) wine 'C:\qxbench\launch_timer.exe' log "$log_win" "Clean finish, stop timer." 716 427 \
         'C:\qxbench\uninstall.exe' -delete -path "$target" ;;
  esac
}
# Sets `seconds` (and `to_window` for the interactive run) from one run of method $1.
time_one() {
  rm -rf "$work/run"; cp -a "$master" "$work/run"; rm -f "$log_unix"; sync
  local out
  if ! out=$(method "$1" 2>&1 | tr -d '\r'); then
    echo "${names[$1]} failed: $out" >&2; exit 1
  fi
  if [ -e "$work/run" ]; then echo "the tree was not removed by: ${names[$1]}" >&2; exit 1; fi
  if [ "$1" = 0 ]; then
    seconds=$(sed -n 's/^exit: //p' <<<"$out")
  else
    seconds=$(sed -n 's/^log: //p' <<<"$out")
    to_window=$(sed -n 's/^window: //p' <<<"$out")
  fi
  [ -n "$seconds" ] || { echo "${names[$1]}: no time in: $out" >&2; exit 1; }
}

declare -a times
windows=""
for r in $(seq "$runs"); do
  line="run $r:"
  for m in 0 1; do
    time_one "$m"
    times[$m]="${times[$m]:-} $seconds"
    line="$line  ${names[$m]} $seconds"
  done
  windows="$windows $to_window"
  echo "$line  (window shown after $to_window)"
done

echo
silent=$(printf '%s\n' ${times[0]} | median)
interactive=$(printf '%s\n' ${times[1]} | median)
window=$(printf '%s\n' $windows | median)
per_run=$(paste <(printf '%s\n' ${times[1]}) <(printf '%s\n' ${times[0]}) | awk '{ printf "%.4f\n", $1 / $2 }' | median)
echo "silent-removal-s: $silent"
echo "interactive-to-done-s: $interactive"
echo "interactive-to-window-s: $window"
awk -v a="$interactive" -v b="$silent" 'BEGIN { printf "interactive-vs-silent (of medians): %.2f\n", a / b }'
echo "interactive-vs-silent (median per run): $(printf '%.2f' "$per_run")"
