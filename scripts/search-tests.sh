#!/usr/bin/env bash
# The folder search's tests under Wine: the walk called directly, and
# SETUP.EXE driven from outside for what the user sees. Every drive layout
# gets its own run, because Wine reads drive types only when its server
# starts: the script links scratch folders as drive letters, sets their types
# in HKLM\Software\Wine\Drives, restarts the server and runs one test filter.
# The prefix has no Z: (the whole host file system), and C: is typed as a
# CD-ROM unless a layout says otherwise, so that only the scratch drives are
# fixed disks.
#
# The programs are those of the Wine flavour that scripts/wine-env.sh picks
# (i686 under wine32, or the x86_64 build under wine64), in a prefix of their
# own. scripts/windows-tests.sh runs this script last.
#   scripts/search-tests.sh          build and run everything
#   LAYOUTS="fixed walk" scripts/search-tests.sh   only the named layouts
#   BENCH=1 scripts/search-tests.sh  the search benchmark instead of the tests
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh
. scripts/product-names.sh

wine_pick_flavour
# scripts/windows-tests.sh has built the flavour and started an X server;
# run alone, this script does both itself.
if [ -z "${SEARCH_TESTS_BUILT:-}" ]; then
  jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
  cmake --preset "$WINE_PRESET" >/dev/null
  cmake --build --preset "$WINE_PRESET" -j "$jobs"
fi
out=$WINE_BUILD/search-layouts
mkdir -p "$out"
# A prefix of its own: the layouts remove Z: and retype C:.
export WINEPREFIX=$WINE_BUILD/wineprefix-search$WINE_PREFIX_SUFFIX WINEARCH=$WINE_ARCH WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
# Through the shared helpers, which also take the flavour's Wine (Wine 10 in
# its root with WINE_FLAVOUR=wine10); absolute, as the runs start in drive_c.
scripts=$PWD/scripts
in_wine() { "$scripts/wine-run" --prefix="$WINEPREFIX" --arch="$WINE_ARCH" "$@"; }
wineserver=$scripts/wine-server
in_wine --init
rm -f "$WINEPREFIX/dosdevices/z:"
mkdir -p "$WINEPREFIX/drive_c/bin"
cp "$WINE_SETUP_EXE" "$WINE_BUILD/tests/windows/search_walk_test.exe" \
   "$WINE_BUILD/tests/e2e/search_e2e_test.exe" "$WINE_BUILD/bench/search_bench.exe" "$WINEPREFIX/drive_c/bin/"

cleanup() {
  "$wineserver" -k 2>/dev/null || true
  wine_stop
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  WINE_DISPLAY_FROM=60 wine_start_xvfb
fi

# --- drive layouts ----------------------------------------------------------
drives=$out/drives

# layout NAME "c:cdrom d:hd ..." -- COMMAND...: fresh empty folders for the
# named letters (C: stays the prefix's own), their types, a restarted server.
layout() {
  local name=$1 specs=$2
  shift 3
  if [ -n "${LAYOUTS:-}" ] && [[ " $LAYOUTS " != *" $name "* ]]; then return 0; fi
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -rf "${drives:?}/$name"
  mkdir -p "$drives/$name"
  local reg=$drives/$name.reg
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\r\n' >"$reg"
  local l
  for l in a b d e f g h i j k l m n o p q r s t u v w x y; do rm -f "$WINEPREFIX/dosdevices/$l:"; done
  local declared=" $specs "
  for l in a b c d e f g h i j k l m n o p q r s t u v w x y z; do
    local type
    type=$(sed -n "s/.* $l:\([a-z]*\) .*/\1/p" <<<"$declared")
    if [ -z "$type" ]; then
      printf '"%s:"=-\r\n' "$l" >>"$reg"
      continue
    fi
    printf '"%s:"="%s"\r\n' "$l" "$type" >>"$reg"
    if [ "$l" != c ]; then
      mkdir -p "$drives/$name/$l"
      ln -s "$drives/$name/$l" "$WINEPREFIX/dosdevices/$l:"
    fi
  done
  if declare -F "fixture_$name" >/dev/null; then "fixture_$name" "$drives/$name"; fi
  in_wine regedit /S "$(winepath_of "$reg")" >/dev/null 2>&1
  "$wineserver" -w
  echo "=== layout $name: $specs"
  "$@"
}

# The .reg file through the prefix's C: drive, since Z: is gone.
winepath_of() {
  cp "$1" "$WINEPREFIX/drive_c/layout.reg"
  echo 'C:\layout.reg'
}

# What only the host can make: symbolic links, which Wine lists as
# reparse-point folders. See tests/windows/search_walk_test.cpp.
fixture_walk() {
  local d=$1/d e=$1/e f=$1/f
  mkdir -p "$d/cycle/a/b" "$d/pair/x" "$d/pair/y" "$d/linked/entry" "$d/elsewhere/Game"
  ln -s .. "$d/cycle/a/b/up"
  ln -s ../.. "$d/cycle/a/b/top"
  ln -s "$d/cycle" "$d/cycle/self"
  ln -s ../y "$d/pair/x/to-y"
  ln -s ../x "$d/pair/y/to-x"
  ln -s "$d/elsewhere/Game" "$d/linked/entry/game"
  touch "$d/elsewhere/Game/$MARKER_FILE" "$e/$MARKER_FILE"
  mkdir -p "$f/Games/Foo"
  touch "$f/Games/Foo/$MARKER_FILE"
  # One tree behind six links, the marker made before them or after them.
  mkdir -p "$d/home/a/b" "$d/home/c" "$d/home/d/e/f"
  local i n
  for i in 0 1 2 3 4 5 6 7; do
    mkdir -p "$d/many$i"
    if [ $((i % 2)) = 0 ]; then touch "$d/many$i/$MARKER_FILE"; fi
    for n in Desktop Documents Downloads Music Pictures Videos; do ln -s "$d/home" "$d/many$i/$n$i"; done
    if [ $((i % 2)) = 1 ]; then touch "$d/many$i/$MARKER_FILE"; fi
  done
  # Two folders with a link each to the same home, for two walks of one search.
  mkdir -p "$d/again1" "$d/again2"
  ln -s "$d/home" "$d/again1/home"
  ln -s "$d/home" "$d/again2/home"
  # D:\deep holds the marker three folders of 49 letters down; D:\reach0 and
  # D:\reach1 link to it at the end of a chain of three folders of 45 letters
  # (too long a path to list the marker's folder) and through a link of their
  # own, named so that one of the two lists the chain first.
  local deep=$d/deep chain=$d/reach
  for i in 1 2 3; do deep+=/$(printf 'q%.0s' {1..49}); chain+=/$(printf 'c%.0s' {1..45}); done
  mkdir -p "$deep"
  touch "$deep/$MARKER_FILE"
  chain=${chain#"$d/reach"}
  mkdir -p "$d/reach0/a$chain" "$d/reach1/b$chain"
  ln -s "$d/deep" "$d/reach0/a$chain/far"
  ln -s "$d/deep" "$d/reach0/b"
  ln -s "$d/deep" "$d/reach1/b$chain/far"
  ln -s "$d/deep" "$d/reach1/a"
}

# What keeps a search busy for a while, 20,100 folders in C:\busy (never
# searched: C: is a CD-ROM in these layouts), which the tests move onto D:.
fixture_busy() {
  local t=$WINEPREFIX/drive_c/busy
  rm -rf "$t"
  mkdir -p "$t"
  (cd "$t" && mkdir -p t{0..99}/{0..199})
}
fixture_fixed() { fixture_busy; }
fixture_two-fixed() { fixture_busy; }

failed=0
run() {  # a test program of C:\bin with its arguments
  local exe=$1
  shift
  if ! (cd "$WINEPREFIX/drive_c" && SETUP_EXE='C:\bin\SETUP.EXE' in_wine "C:\\bin\\$exe" "$@"); then
    failed=$((failed + 1))
  fi
}

# --- the benchmark's trees (BENCH=1) -----------------------------------------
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
  rm -rf "$WINEPREFIX/drive_c/busy"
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
  profile=$WINEPREFIX/drive_c/users/$(id -un)
  local saved=()
  for f in "${profile_folders[@]}"; do saved+=("$(readlink "$profile/$f" || true)"); done
  local n lines=""
  for n in 0 1 6; do
    profile_links "$n" "$home" "$profile"
    local line
    line=$(cd "$WINEPREFIX/drive_c" && in_wine "C:\\bin\\search_bench.exe" links "$n") || failed=$((failed + 1))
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

if [ "${BENCH:-}" = 1 ]; then
  # Xvfb has no window manager, and Wine waits two seconds for one whenever
  # it hides a window that it lets one manage: not for the benchmark's.
  in_wine reg add 'HKCU\Software\Wine\AppDefaults\search_bench.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$wineserver" -w
  echo "load before the benchmark: $(cut -d' ' -f1-3 /proc/loadavg)"
  layout bench "c:cdrom d:hd" -- run search_bench.exe tree
  layout system "c:cdrom d:hd" -- run search_bench.exe system
  layout links "c:hd" -- bench_links
  echo "load after the benchmark: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit $((failed != 0))
fi

layout walk "c:cdrom d:hd e:hd f:hd" -- run search_walk_test.exe
layout fixed "c:cdrom d:hd" -- run search_e2e_test.exe --gtest_filter='OneFixedDrive*:Chooser*'
layout two-fixed "c:cdrom d:hd e:hd" -- run search_e2e_test.exe --gtest_filter='TwoFixedDrives*'
layout not-fixed "c:cdrom d:floppy e:network f:cdrom g:hd" -- run search_e2e_test.exe --gtest_filter='NonFixedDrives*'
layout no-fixed "c:cdrom" -- run search_e2e_test.exe --gtest_filter='NoFixedDrive*'

if [ "$failed" -ne 0 ]; then
  echo "search-tests: $failed test program(s) failed" >&2
  exit 1
fi
