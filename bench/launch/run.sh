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
#   nsis     an NSIS uninstaller (bench/launch/nsis_uninstaller.nsi, built with makensis and
#            laid out by its installer), started as a double click starts it: it copies itself
#            to the temporary folder, starts the copy and ends, and the copy shows the confirm
#            page; timed until that page is visible, then closed (its Cancel). Its memory is
#            the copy's, the window process's
#   progress the product's uninstall.exe started as its relocated copy is (-delete -path) on a
#            small folder of 20 files and a QX.exe, timed until its 716 x 427 progress window is visible;
#            the removal then runs to its done state and the window is closed, untimed
#   gallery  the widget gallery (tools/gallery, never shipped), lying in the same folder,
#            timed until its 760 x 660 window with every widget section is visible, then
#            closed: what a window of the whole widget set costs to come up against the prompt
# launch_timer also samples each program's private memory from outside (its peak up to the
# close; under Wine PagefileUsage is what moves) and prints it; the script prints the medians
# and their ratios to the NSIS uninstaller's, and the shipped executable's size (exe-bytes).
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
command -v makensis >/dev/null || { echo "makensis is missing: run tools/setup.sh" >&2; exit 1; }
for exe in uninstall.exe qxsetup.exe trivial_exe.exe bare_window.exe launch_timer.exe gallery.exe; do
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
cp "$bin/trivial_exe.exe" "$bin/bare_window.exe" "$bin/launch_timer.exe" "$bin/gallery.exe" "$WINEPREFIX/drive_c/Program Files (x86)/QX Voice/"
timer="$product\\launch_timer.exe"

# The NSIS peer: built here, then laid out by its own installer.
nsis_out="$root/nsispeer.exe"
makensis -V1 "-DOUT=$nsis_out" "$top/bench/launch/nsis_uninstaller.nsi" >/dev/null
nsis_dir='C:\qxnsis'
wine "$nsis_out" /S "/D=$nsis_dir"
[ -f "$WINEPREFIX/drive_c/qxnsis/uninst.exe" ] || { echo "the NSIS installer laid out no uninstaller" >&2; exit 1; }

user=$(id -un)
log_unix="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/kelmora/qx/setup/unistV2.log"
log_win="C:\\users\\$user\\AppData\\Roaming\\kelmora\\qx\\setup\\unistV2.log"
progress_dir="$WINEPREFIX/drive_c/qxprogress"

names=("prompt" "trivial" "bare" "nsis" "progress" "gallery")
method() {
  case "$1" in
    0) wine "$timer" --exit-code=1602 window 297 187 "$product\\uninstall.exe" ;;
    1) wine "$timer" exit "$product\\trivial_exe.exe" ;;
    2) wine "$timer" window 297 187 "$product\\bare_window.exe" ;;
    3) wine "$timer" spawn "$nsis_dir\\uninst.exe" ;;
    4) wine "$timer" log "$log_win" "Clean finish, stop timer." 716 427 "$product\\uninstall.exe" -delete -path 'C:\qxprogress' ;;
    5) wine "$timer" window 760 660 "$product\\gallery.exe" ;;
  esac
}
time_one() {
  local out
  if [ "$1" = 4 ]; then
    rm -rf "$progress_dir"; mkdir -p "$progress_dir/data"
    for i in $(seq 20); do head -c $((i * 97)) /dev/zero >"$progress_dir/data/file$i.bin"; done
    # The removal refuses a folder that does not look like a QX installation.
    head -c 4096 /dev/zero >"$progress_dir/QX.exe"
    rm -f "$log_unix"
  fi
  if ! out=$(method "$1" 2>&1 | tr -d '\r'); then
    echo "${names[$1]} failed: $out" >&2; exit 1
  fi
  seconds=$(sed -n 's/^\(window\|exit\): //p' <<<"$out")
  bytes=$(sed -n 's/^peak-private-bytes: //p' <<<"$out")
  [ -n "$seconds" ] && [ -n "$bytes" ] || { echo "${names[$1]}: no time or memory in: $out" >&2; exit 1; }
  if [ "$1" = 4 ] && [ -e "$progress_dir" ]; then echo "the progress run did not remove its folder" >&2; exit 1; fi
}

declare -a times memory
for r in $(seq "$runs"); do
  line="run $r:"
  for m in 0 1 2 3 4 5; do
    time_one "$m"
    times[$m]="${times[$m]:-} $seconds"
    memory[$m]="${memory[$m]:-} $bytes"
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
nsis=$(printf '%s\n' ${times[3]} | median)
progress=$(printf '%s\n' ${times[4]} | median)
echo "nsis-uninstaller-launch-s: $nsis"
echo "progress-launch-to-window-s: $progress"
awk -v a="$prompt" -v b="$nsis" 'BEGIN { printf "prompt-vs-nsis-uninstaller (of medians): %.2f\n", a / b }'
echo "prompt-vs-nsis-uninstaller (median per run): $(printf '%.2f' "$(per_run 0 3)")"
awk -v a="$progress" -v b="$prompt" 'BEGIN { printf "progress-vs-prompt-launch (of medians): %.2f\n", a / b }'
echo "progress-vs-prompt-launch (median per run): $(printf '%.2f' "$(per_run 4 0)")"
gallery=$(printf '%s\n' ${times[5]} | median)
echo "gallery-launch-to-window-s: $gallery"
awk -v a="$gallery" -v b="$prompt" 'BEGIN { printf "gallery-vs-prompt-launch (of medians): %.2f\n", a / b }'
echo "gallery-vs-prompt-launch (median per run): $(printf '%.2f' "$(per_run 5 0)")"
prompt_mem=$(printf '%s\n' ${memory[0]} | median | awk "{ printf \"%d\", \$1 }")
nsis_mem=$(printf '%s\n' ${memory[3]} | median | awk "{ printf \"%d\", \$1 }")
progress_mem=$(printf '%s\n' ${memory[4]} | median | awk "{ printf \"%d\", \$1 }")
bare_mem=$(printf '%s\n' ${memory[2]} | median | awk "{ printf \"%d\", \$1 }")
echo "prompt-peak-private-bytes: $prompt_mem"
echo "progress-peak-private-bytes: $progress_mem"
echo "nsis-uninstaller-peak-private-bytes: $nsis_mem"
echo "bare-window-peak-private-bytes: $bare_mem"
awk -v a="$prompt_mem" -v b="$nsis_mem" 'BEGIN { printf "prompt-memory-vs-nsis-uninstaller: %.2f\n", a / b }'
awk -v a="$progress_mem" -v b="$nsis_mem" 'BEGIN { printf "progress-memory-vs-nsis-uninstaller: %.2f\n", a / b }'
echo "exe-bytes: $(stat -c %s "$bin/uninstall.exe")"
