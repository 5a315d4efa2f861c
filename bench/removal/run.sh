#!/usr/bin/env bash
# Times the removal of one tree of 10,000 small files in 100 folders, each run on a fresh
# copy of the same tree in the same Wine prefix, by:
#   uninstall.exe -silencedelete -path   (ours: helpers, process check, a log line per file)
#   bare_remove.exe                      (plain FindFirstFileW/DeleteFileW/RemoveDirectoryW)
#   NSIS RMDir /r                        (makensis from Debian's nsis)
#   cmd /c rd /s /q
# The four run interleaved, one run of each in turn, so that drift on a shared machine hits
# them all alike; it prints every time, the median of each, and our ratio to each both as
# the ratio of the medians and as the median of the ratios within each run. Every time
# includes the start of one Windows process, as a user's uninstall does.
#
#   bench/removal/run.sh [runs]          (default 7; build with the win32 preset first)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-7}
bin="$top/build/win32/bin"
root="$top/build/win32/bench-wine"
for exe in uninstall.exe bare_remove.exe; do
  [ -f "$bin/$exe" ] || { echo "missing $bin/$exe: run cmake --build --preset win32 first" >&2; exit 1; }
done
command -v makensis >/dev/null || { echo "makensis missing: run tools/setup.sh" >&2; exit 1; }
# shellcheck source=bench/removal/tree.sh
source "$top/bench/removal/tree.sh"

start_session

master="$work/master"
make_tree "$master"

# The tools the benchmark runs live on C: as well, outside the tree being removed.
cp "$bin/uninstall.exe" "$bin/bare_remove.exe" "$work/"
makensis -V1 "-DOUT=$work/nsis_rmdir.exe" "$top/bench/removal/rmdir.nsi" >/dev/null

target='C:\qxbench\run'
names=("uninstall -silencedelete" "bare recursion" "NSIS RMDir /r" "cmd /c rd /s /q")
method() {
  case "$1" in
    0) wine 'C:\qxbench\uninstall.exe' -silencedelete -path "$target" ;;
    1) wine 'C:\qxbench\bare_remove.exe' "$target" ;;
    2) wine 'C:\qxbench\nsis_rmdir.exe' "/TARGET=$target" ;;
    3) wine cmd /c rd /s /q "$target" ;;
  esac
}
time_one() {
  rm -rf "$work/run"; cp -a "$master" "$work/run"; sync
  local start end
  start=$(date +%s.%N)
  method "$1" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  if [ -e "$work/run" ]; then echo "the tree was not removed by: ${names[$1]}" >&2; exit 1; fi
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

declare -a times
for r in $(seq "$runs"); do
  line="run $r:"
  for m in 0 1 2 3; do
    t=$(time_one "$m")
    times[$m]="${times[$m]:-} $t"
    line="$line  ${names[$m]} $t"
  done
  echo "$line"
done

echo
declare -a result
for m in 0 1 2 3; do
  result[$m]=$(printf '%s\n' ${times[$m]} | median)
  printf '%-28s %8s s   (runs: %s)\n' "${names[$m]}" "${result[$m]}" "${times[$m]# }"
done
# Two views of the same runs: the ratio of the medians, and the median of the ratios within
# each run (each pair ran back to back, so drift between runs cancels out of it).
echo
printf '%-28s %10s %16s\n' "" "of medians" "median per run"
for m in 1 2 3; do
  per_run=$(paste <(printf '%s\n' ${times[0]}) <(printf '%s\n' ${times[$m]}) | awk '{ printf "%.4f\n", $1 / $2 }' | median)
  awk -v a="${result[0]}" -v b="${result[$m]}" -v p="${names[$m]}" -v r="$per_run" \
    'BEGIN { printf "ours / %-21s %10.2f %16.2f\n", p, a / b, r }'
done
