#!/usr/bin/env bash
# The search benchmark (bench/search_bench_win.cpp) under Wine, in drive
# layouts of its own (scripts/search-layouts.sh): the dialog's search of a
# generated tree and of a tree shaped like a system drive beside a bare walk,
# and what links from the profile to a large home add to the search of C:.
#   scripts/search-bench.sh                  build and run all three layouts
#   LAYOUTS=bench scripts/search-bench.sh    only the generated tree (the quickest)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/search-layouts.sh

# The flavour first: the paths below are its build's. Where the i686 build
# cannot run here, the benchmark measures the x86_64 stand-in, and says so.
wine_i686_runs_here || export UPDATER_X64_STAND_IN=1
wine_pick_flavour
echo "--- the search benchmark: $(wine_describe)"
search_layouts_begin "$WINE_BUILD/bench/search_bench.exe"

# 12 folders on each of 4 levels under D:\bench, a file in each of the last.
fixture_bench() {
  local t=$1/d/bench
  mkdir -p "$t"
  (cd "$t" && mkdir -p f{0..11}/f{0..11}/f{0..11}/f{0..11} && touch f{0..11}/f{0..11}/f{0..11}/f{0..11}/data.bin)
}
fixture_system() {
  rmdir "$1/d"
  bash bench/system_drive_tree.sh "$1/d"
}
# A home outside every drive, as Wine links the profile's folders to the Linux
# home: tool caches, 19,000 folders. C: is the prefix's own, as wineboot made
# it (the busy tree of the search's tests goes).
fixture_links() {
  local h=$1/home
  rm -rf "$WINE_PREFIX/drive_c/busy"
  mkdir -p "$h"
  (cd "$h" &&
    mkdir -p .cache/pip/http/{{0..9},{a..f}}/{{0..9},{a..f}}/{{0..9},{a..f}} \
      .npm/_cacache/index-v5/{{0..9},{a..f}}{{0..9},{a..f}}/{{0..9},{a..f}} \
      .cargo/registry/src/index/crate-{1..600}/{src,benches,tests,examples}/{a,b,c} &&
    touch .cache/pip/http/{{0..9},{a..f}}/{{0..9},{a..f}}/{{0..9},{a..f}}/entry \
      .npm/_cacache/index-v5/{{0..9},{a..f}}{{0..9},{a..f}}/{{0..9},{a..f}}/index)
}
# The first N of the profile's six folders on C: link to that home, the others
# are empty folders, and so is Templates (a seventh link to the home from
# wineboot); then the search of C:. Wine's own links come back after.
profile_folders=(Desktop Documents Downloads Music Pictures Videos AppData/Roaming/Microsoft/Windows/Templates)
profile_links() {
  local n=$1 home=$2 profile=$3 i
  for i in "${!profile_folders[@]}"; do
    local f=$profile/${profile_folders[$i]}
    if [ -L "$f" ]; then rm -f "$f"; else rm -rf "$f"; fi
    if [ "$i" -lt "$n" ]; then ln -s "$home" "$f"; else mkdir "$f"; fi
  done
}
bench_links() {
  local home=$drives/links/home profile f i
  profile=$WINE_PREFIX/drive_c/users/$(id -un)
  local saved=()
  for f in "${profile_folders[@]}"; do saved+=("$(readlink "$profile/$f" || true)"); done
  local n lines=""
  for n in 0 1 6; do
    profile_links "$n" "$home" "$profile"
    local line
    line=$(search_program search_bench.exe links "$n") || failed=$((failed + 1))
    echo "$line"
    lines+="$line"$'\n'
  done
  for i in "${!profile_folders[@]}"; do
    local f=$profile/${profile_folders[$i]}
    if [ -L "$f" ]; then rm -f "$f"; else rm -rf "$f"; fi
    if [ -n "${saved[$i]}" ]; then ln -s "${saved[$i]}" "$f"; else mkdir "$f"; fi
  done
  # What the links add to the search of C:, six against one.
  awk '/linked to the home/ { t[$3] = $(NF - 4) }
    END { one = t[1] - t[0]; six = t[6] - t[0]
          printf "  one link adds %.3f s, six links add %.3f s: %.2fx\n", one, six, (one > 0 ? six / one : 0) }' <<<"$lines"
}

# Xvfb has no window manager, and Wine waits two seconds for one whenever
# it hides a window that it lets one manage: not for the benchmark's.
wine_run reg add 'HKCU\Software\Wine\AppDefaults\search_bench.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wine_server -w
echo "load before the benchmark: $(cut -d' ' -f1-3 /proc/loadavg)"
layout bench "c:cdrom d:hd" -- run search_bench.exe tree
layout system "c:cdrom d:hd" -- run search_bench.exe system
layout links "c:hd" -- bench_links
echo "load after the benchmark: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $((failed != 0))
