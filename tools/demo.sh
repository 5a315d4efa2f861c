#!/usr/bin/env bash
# The demo: a stand-in QX installation removed by the real uninstall.exe under Wine, clicked
# through as a user would, with real mouse input.
#
# It installs the stand-in product (tests/standins, never shipped) with its installer
# qxsetup.exe into a private Wine session of its own, shows the installation and starts the
# product's QX.exe. Then it starts uninstall.exe from the product folder, as a double click
# would, and drives it with xdotool: OK in the prompt window; the prompt comes back asking to
# close QX; QX is ended and Retry clicked; the relocated copy shows its progress window and
# then its done state, whose OK ends it. Each of the four states is saved as a screenshot in
# build/win32/demo/. Last it shows what is left and the log of the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
echo "== Building (preset win32)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 | tail -n 1

root=build/win32/demo-wine
bin=build/win32/bin
# A fresh prefix every time (copied from the cached template in under a second), so that
# what the demo shows is only what this run did.
tools/wine-run --root "$root" down >/dev/null 2>&1 || true
rm -rf "$root/prefix"
eval "$(tools/wine-run --root "$root" env)"
trap 'tools/wine-run --root "$root" down >/dev/null 2>&1 || true' EXIT

drive_c="$WINEPREFIX/drive_c"
user_dir="$drive_c/users/$(id -un)"
product_win='C:\Program Files (x86)\QX Voice'
product_unix="$drive_c/Program Files (x86)/QX Voice"
appdata_unix="$user_dir/AppData/Roaming"
desktop_unix="$user_dir/Desktop"
programs_unix="$appdata_unix/Microsoft/Windows/Start Menu/Programs"
startmenu_unix="$appdata_unix/Microsoft/Windows/Start Menu"
log_unix="$appdata_unix/kelmora/qx/setup/unistV2.log"

section() { printf '\n== %s\n' "$1"; }
tree_of() { (cd "$1" && find . -mindepth 1 | sort | sed 's|^\./|    |'); }
show_registry() {
  # Exported rather than queried: `reg query` prints through the console code page, which
  # turns the Chinese display name into question marks.
  local key file="$drive_c/demo-key.reg"
  for key in 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' \
             'HKCU\Software\kelmora\qx' \
             'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{setup.config.register_name}'; do
    echo "  $key"
    rm -f "$file"
    if wine reg export "$key" 'C:\demo-key.reg' /y >/dev/null 2>&1 && [ -s "$file" ]; then
      iconv -f UTF-16LE -t UTF-8 "$file" | tr -d '\r' | grep '^"' | sed 's/^/      /' || echo "      (no values)"
    else
      echo "      (no such key)"
    fi
  done
  rm -f "$file"
}
show_shortcuts() {
  echo "  Desktop:";              (cd "$desktop_unix" && ls -1 ./*.lnk 2>/dev/null | sed 's|^\./|      |') || true
  echo "  Programs\\QX语音:";      (cd "$programs_unix/QX语音" 2>/dev/null && ls -1 | sed 's/^/      /') || echo "      (no such folder)"
  echo "  Programs\\柯摩拉:";      (cd "$programs_unix/柯摩拉" 2>/dev/null && ls -1 | sed 's/^/      /') || echo "      (no such folder)"
  echo "  Start menu:";           (cd "$startmenu_unix" && ls -1 ./*.lnk 2>/dev/null | sed 's|^\./|      |') || true
}
# Only this installation's programs: other Wine sessions on the machine run QX.exe too.
qx_processes() { ps -eo pid,args | grep -F "$product_win\\QX.exe" | grep -v grep | sed 's/^ */    /' || true; }

section "Installing the stand-in QX with qxsetup.exe into \"$product_win\""
wine "$bin/qxsetup.exe" "$product_win" | tr -d '\r'

section "The installation: $product_win"
tree_of "$product_unix"
echo "  setup folder of this installation (ProductInfo.txt):"
(cd "$appdata_unix/kelmora/qx/setup" && find . -name ProductInfo.txt | sed 's|^\./|    |')

section "Registry entries (HKEY_CURRENT_USER)"
show_registry

section "Shortcuts"
show_shortcuts

section "Starting the product's QX.exe"
# Not detached: `wine` becomes the program itself, so its process id is QX's, and the demo
# ends exactly that process later.
wine "$product_win\\QX.exe" </dev/null >/dev/null 2>&1 &
qx_pid=$!
for _ in $(seq 50); do qx_processes | grep -q . && break; sleep 0.1; done
qx_processes

demo_dir=build/win32/demo
mkdir -p "$demo_dir"
rm -f "$demo_dir"/*.png
caption='QX9 卸载'

# The visible window of ours with the given size (both windows have the same caption): its
# X window id, and X, Y, WIDTH, HEIGHT of its screen rectangle as shell variables.
find_window() {
  local want_w="$1" want_h="$2" id
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --name "$caption" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if [ "$WIDTH" = "$want_w" ] && [ "$HEIGHT" = "$want_h" ]; then return 0; fi
    done
    sleep 0.1
  done
  echo "  no window of $want_w x $want_h came" >&2
  return 1
}
# The window and a margin round it, from the X server's own picture of the screen.
shoot() {
  local file="$demo_dir/$1.png"
  sleep 0.6 # the repaint after a change, and a hover fade, have settled
  import -window root -crop "$((WIDTH + 48))x$((HEIGHT + 48))+$((X - 24))+$((Y - 24))" +repage "$file"
  shots+=("$file")
  echo "  screenshot: $file"
}
# A click at a point of the window, in its own coordinates; the pointer then moves aside so
# that no hover shows in the next screenshot.
click_at() {
  xdotool mousemove "$((X + $1))" "$((Y + $2))" click 1
  sleep 0.2
  xdotool mousemove 5 5
}
log_has() { [ -f "$log_unix" ] && iconv -f UTF-16LE -t UTF-8 "$log_unix" 2>/dev/null | grep -qF "$1"; }
shots=()

# Points of the two windows' buttons, from their layouts: each native window is its item
# plus an 8-pixel shadow margin on every side.
prompt_ok=(95 131)        # OK / Retry: right edge 39 left of Cancel, which is 54 from the right, 33 from the bottom
progress_ok=(358 304)     # OK of the done state: centred, bottom 94 above the window's bottom

section "Double-clicking \"$product_win\\uninstall.exe\""
# The product's statistics program takes 4 s here, so that the progress window can be seen
# while it waits; the real one takes what it takes.
export QX_STANDIN_HANG=installstat QX_STANDIN_HANG_MS=4000
setsid wine "$product_win\\uninstall.exe" </dev/null >/dev/null 2>&1 &
find_window 297 187
echo "  the prompt window: ${WIDTH} x ${HEIGHT} at ${X}, ${Y}"
shoot 1-prompt

section "Clicking OK while QX runs"
click_at "${prompt_ok[@]}"
sleep 1
find_window 297 187
echo "  the prompt came back asking to close QX"
# The window was drawn in its retry state while hidden. Windows shows a layered window's
# latest picture when it is shown again; Wine shows the one it had when it was hidden, until
# the window next paints. The pointer passing over Retry makes it paint (and its hover fades
# out again before the screenshot).
xdotool mousemove "$((X + prompt_ok[0]))" "$((Y + prompt_ok[1]))"
sleep 0.3
xdotool mousemove 5 5
sleep 0.5
shoot 2-retry

section "Ending QX.exe and clicking Retry"
kill "$qx_pid" 2>/dev/null || true
for _ in $(seq 50); do kill -0 "$qx_pid" 2>/dev/null || break; sleep 0.1; done
click_at "${prompt_ok[@]}"
find_window 716 427
echo "  the relocated copy shows its progress window: ${WIDTH} x ${HEIGHT} at ${X}, ${Y}"
sleep 2.5
shoot 3-progress

section "Waiting for the removal to end"
for _ in $(seq 300); do log_has "Clean finish, stop timer." && break; sleep 0.1; done
find_window 716 427
echo "  done"
shoot 4-done

section "Clicking OK"
click_at "${progress_ok[@]}"
copy_running() { ps -eo args | grep -F -- "-path $product_win" | grep -v grep >/dev/null; }
for _ in $(seq 100); do copy_running || break; sleep 0.1; done
if copy_running; then echo "  the copy is still running"; else echo "  the copy has ended"; fi
unset QX_STANDIN_HANG QX_STANDIN_HANG_MS

section "What is left"
echo "  $product_win:"
if [ -e "$product_unix" ]; then tree_of "$product_unix"; else echo "    gone"; fi
echo "  beside it, in C:\\Program Files (x86):"
(cd "$drive_c/Program Files (x86)" && ls -1 | sed 's/^/    /')
echo "  QX.exe processes:"
qx_processes | grep . || echo "    none"
echo
echo "  The interactive uninstall removes the registry entries and the shortcuts at its end:"
show_registry
show_shortcuts

section "Screenshots"
for shot in "${shots[@]}"; do echo "  $shot"; done

section "The log of this run: ${log_unix#"$drive_c/"}"
iconv -f UTF-16LE -t UTF-8 "$log_unix" | sed '1s/^\xEF\xBB\xBF//' | tr -d '\r' | sed 's/^/  /'

echo
