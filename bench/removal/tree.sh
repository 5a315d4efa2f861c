# Shared by the removal benchmarks (sourced, not run).

# make_tree DIR: the master tree, 100 folders of 100 files of 64 to 4,000 bytes, and the
# product's uninstall.exe at the top (the uninstaller removes only a QX installation; an
# empty file marks one, and every method removes it alike).
make_tree() {
  local master="$1" d f
  mkdir -p "$master"
  : > "$master/uninstall.exe"
  for d in $(seq -w 0 99); do
    mkdir -p "$master/folder$d"
    for f in $(seq -w 0 99); do
      head -c $(( (10#$d * 100 + 10#$f) % 3937 + 64 )) /dev/zero > "$master/folder$d/file$f.dat"
    done
  done
  echo "tree: $(find "$master" -type f | wc -l) files in $(find "$master" -mindepth 1 -type d | wc -l) folders"
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.3f", m}'; }

# start_session: starts the Wine session of $root (the caller sets $top and $root; `run`
# speaks to the session) and makes the empty work folder C:\qxbench ($work, below $drive_c).
# Whatever happens afterwards (a failed method, Ctrl+C), the work folder goes and the session
# stops.
run() { "$top/tools/wine-run" --root "$root" "$@"; }
work=""
finish() {
  local status=$?
  [ -n "$work" ] && rm -rf "$work"
  run down || true
  exit "$status"
}
start_session() {
  trap finish EXIT
  run up
  eval "$("$top/tools/wine-run" --root "$root" env)"
  drive_c="$WINEPREFIX/drive_c"
  work="$drive_c/qxbench"
  rm -rf "$work"; mkdir -p "$work"
}
