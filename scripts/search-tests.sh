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
loader=/usr/lib/wine/wine64
[ "$WINE_ARCH" = win32 ] && loader=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver
# A prefix of its own: the layouts remove Z: and retype C:.
export WINEPREFIX=$WINE_BUILD/wineprefix-search WINEARCH=$WINE_ARCH WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$WINEPREFIX/system.reg" ] && [ -n "${WINE_PREFIX_TEMPLATE:-}" ] &&
  grep -qx "#arch=$WINE_ARCH" "$WINE_PREFIX_TEMPLATE/system.reg" 2>/dev/null; then
  mkdir -p "$WINEPREFIX"
  cp -a "$WINE_PREFIX_TEMPLATE/." "$WINEPREFIX/"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$loader" wineboot -i >/dev/null 2>&1
  "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  "$wineserver" -w
fi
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
  "$loader" regedit /S "$(winepath_of "$reg")" >/dev/null 2>&1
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
}

failed=0
run() {  # a test program of C:\bin with its arguments
  local exe=$1
  shift
  if ! (cd "$WINEPREFIX/drive_c" && SETUP_EXE='C:\bin\SETUP.EXE' "$loader" "C:\\bin\\$exe" "$@"); then
    failed=$((failed + 1))
  fi
}

if [ "${BENCH:-}" = 1 ]; then
  layout bench "c:cdrom d:hd" -- run search_bench.exe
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
