#!/usr/bin/env bash
# The demo: a stand-in QX installation removed by the real uninstall.exe under Wine.
#
# It installs the stand-in product (tests/standins, never shipped) with its installer
# qxsetup.exe into a private Wine session of its own, shows the installation, runs
# `uninstall.exe -silence` from the product folder as a user's script would, waits for the
# relocated copy to finish, shows what is left, and prints the log lines of the run.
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
      iconv -f UTF-16LE -t UTF-8 "$file" | tr -d '\r' | grep '^"' | sed 's/^/      /'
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
qx_processes() { ps -eo pid,args | grep -F 'QX.exe' | grep -v grep | sed 's/^ */    /' || true; }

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
setsid wine "$product_win\\QX.exe" </dev/null >/dev/null 2>&1 &
for _ in $(seq 50); do qx_processes | grep -q . && break; sleep 0.1; done
qx_processes

section "Running: \"$product_win\\uninstall.exe\" -silence"
set +e
wine "$product_win\\uninstall.exe" -silence
code=$?
set -e
echo "  exit code $code; the first process has started its relocated copy and ended"

section "Waiting for the relocated copy to finish"
copy_running() { ps -eo args | grep -F 'setup\uninstall\{' | grep -v grep >/dev/null; }
for _ in $(seq 240); do
  if [ ! -e "$product_unix" ] && ! copy_running; then break; fi
  sleep 0.25
done
if [ -e "$product_unix" ]; then echo "  the product folder is still there after 60 s"; else echo "  done"; fi

section "What is left"
echo "  $product_win:"
if [ -e "$product_unix" ]; then tree_of "$product_unix"; else echo "    gone"; fi
echo "  beside it, in C:\\Program Files (x86):"
(cd "$drive_c/Program Files (x86)" && ls -1 | sed 's/^/    /')
echo "  QX.exe processes:"
qx_processes | grep . || echo "    none (the product's QX.exe was ended)"
echo
echo "  A silent uninstall removes only the product folder: the registry entries and the"
echo "  shortcuts stay (the interactive uninstall removes them at its end)."
show_registry
show_shortcuts

section "The log of this run: ${log_unix#"$drive_c/"}"
iconv -f UTF-16LE -t UTF-8 "$log_unix" | sed '1s/^\xEF\xBB\xBF//' | tr -d '\r' | sed 's/^/  /'

echo
