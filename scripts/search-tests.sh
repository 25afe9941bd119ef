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
# Where the host runs 32-bit code, the i686 build runs under wine in a win32
# prefix; elsewhere the same sources are built for x86_64 and run under wine64.
#   scripts/search-tests.sh          build and run everything
#   LAYOUTS="fixed walk" scripts/search-tests.sh   only the named layouts
#   BENCH=1 scripts/search-tests.sh  the search benchmark instead of the tests
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=$src/build/wine-search
mkdir -p "$out"

if /usr/lib/wine/wine --version >/dev/null 2>&1 && command -v i686-w64-mingw32-g++-posix >/dev/null; then
  cxx=i686-w64-mingw32-g++-posix loader=/usr/lib/wine/wine arch=win32
else
  cxx=x86_64-w64-mingw32-g++-posix loader=/usr/lib/wine/wine64 arch=win64
fi
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=$out/prefix-$arch WINEARCH=$arch WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

# --- build ---------------------------------------------------------------
flags=(-std=c++20 -O1 -static -Wall -Wextra -I"$src")
gtest=/usr/src/googletest/googletest
build_gtest() {
  local inc=(-w -I"$gtest/include" -I"$gtest")
  [ -f "$out/gtest-all-$arch.o" ] || "$cxx" "${flags[@]}" "${inc[@]}" -c "$gtest/src/gtest-all.cc" -o "$out/gtest-all-$arch.o"
  [ -f "$out/gtest_main-$arch.o" ] || "$cxx" "${flags[@]}" "${inc[@]}" -c "$gtest/src/gtest_main.cc" -o "$out/gtest_main-$arch.o"
}
build_setup() {
  "$cxx" "${flags[@]}" -municode -mwindows win/*.cpp shell/*.cpp install/*.cpp payload/extract_stub_win.cpp \
    -o "$out/SETUP.EXE" -lcomctl32 -lgdi32
}
build_test() {  # name, sources...
  local name=$1; shift
  "$cxx" "${flags[@]}" -I"$gtest/include" "$@" "$out/gtest-all-$arch.o" "$out/gtest_main-$arch.o" -o "$out/$name.exe" \
    -lcomctl32 -lgdi32 -ladvapi32
}
echo "search-tests: building with $cxx"
build_setup & setup_pid=$!
build_gtest
wait $setup_pid
build_test search_walk_test tests/windows/search_walk_test.cpp install/search.cpp tests/e2e/driver.cpp &
walk_pid=$!
build_test search_e2e_test tests/e2e/search_e2e_test.cpp tests/e2e/driver.cpp
wait $walk_pid
if [ "${BENCH:-}" = 1 ]; then
  "$cxx" "${flags[@]}" -municode bench/search_bench_win.cpp win/*.cpp install/*.cpp shell/Unit1.cpp \
    payload/extract_stub_win.cpp -o "$out/search_bench.exe" -lcomctl32 -lgdi32
fi

# --- prefix and display ---------------------------------------------------
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$loader" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
fi
rm -f "$WINEPREFIX/dosdevices/z:"
mkdir -p "$WINEPREFIX/drive_c/bin"
cp "$out"/*.exe "$out/SETUP.EXE" "$WINEPREFIX/drive_c/bin/"

display=
for n in 60 61 62 63 64 65 66 67 68 69; do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "search-tests: no free display :60-:69" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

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
  touch "$d/elsewhere/Game/MG_DATA.MBL" "$e/MG_DATA.MBL"
  mkdir -p "$f/Games/Foo"
  touch "$f/Games/Foo/MG_DATA.MBL"
}

failed=0 passed_tests=0 failed_tests=0
run() {  # a test program of C:\bin with arguments; GoogleTest's counts are added up
  local exe=$1
  shift
  local log=$out/last-run.log
  if ! (cd "$WINEPREFIX/drive_c" && SETUP_EXE='C:\bin\SETUP.EXE' "$loader" "C:\\bin\\$exe" "$@") 2>&1 | tee "$log"; then
    failed=$((failed + 1))
  fi
  local n
  n=$(tr -d '\r' <"$log" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p')
  passed_tests=$((passed_tests + ${n:-0}))
  n=$(tr -d '\r' <"$log" | sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below:$/\1/p')
  failed_tests=$((failed_tests + ${n:-0}))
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

echo "search-tests: $passed_tests passed, $failed_tests failed"
if [ "$failed" -ne 0 ]; then
  echo "search-tests: $failed test program(s) failed" >&2
  exit 1
fi
