#!/usr/bin/env bash
# The folder search's tests under Wine, each in a drive layout of its own
# (scripts/search-layouts.sh): the walk called directly, and SETUP.EXE driven
# from outside for what the user sees. scripts/windows-tests.sh runs this
# script last.
#   scripts/search-tests.sh                        build and run everything
#   LAYOUTS="fixed walk" scripts/search-tests.sh   only the named layouts
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/search-layouts.sh

# The flavour first: the paths below are its build's.
wine_pick_flavour
search_layouts_begin "$WINE_SETUP_EXE" "$WINE_BUILD/tests/windows/search_walk_test.exe" \
  "$WINE_BUILD/tests/e2e/search_e2e_test.exe"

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
  local t=$WINE_PREFIX/drive_c/busy
  rm -rf "$t"
  mkdir -p "$t"
  (cd "$t" && mkdir -p t{0..99}/{0..199})
}
fixture_fixed() { fixture_busy; }
fixture_two-fixed() { fixture_busy; }

layout walk "c:cdrom d:hd e:hd f:hd g:hd" -- run search_walk_test.exe
layout fixed "c:cdrom d:hd" -- run search_e2e_test.exe --gtest_filter='OneFixedDrive*:Chooser*'
layout two-fixed "c:cdrom d:hd e:hd" -- run search_e2e_test.exe --gtest_filter='TwoFixedDrives*'
layout not-fixed "c:cdrom d:floppy e:network f:cdrom g:hd" -- run search_e2e_test.exe --gtest_filter='NonFixedDrives*'
layout no-fixed "c:cdrom" -- run search_e2e_test.exe --gtest_filter='NoFixedDrive*'

if [ "$failed" -ne 0 ]; then
  echo "search-tests: $failed test program(s) failed" >&2
  exit 1
fi
