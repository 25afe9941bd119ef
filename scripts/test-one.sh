#!/usr/bin/env bash
# One test by its name, run where the project's tests run it, after building
# what it needs; the first line says which build, which Wine and where.
#
#   scripts/test-one.sh NAME [CASE]     one test program, or CASE of it
#   scripts/test-one.sh --list          the names it takes
#
# NAME is a CTest test of the `host` preset (natively: each GoogleTest case is
# a test of its own), or of the `windows` preset (the i686 build that ships:
# under wine32 with an X server and a prefix of its own here, or in the
# emulated test machine where this machine cannot execute 32-bit code;
# layout_test on a screen of its own; the checks of built files with no
# Wine), or search_walk_test or search_e2e_test (in the drive layouts of
# scripts/search-tests.sh that their cases need), or `pictures` (the README's
# pictures against a fresh rendering). CASE is a GoogleTest filter for a
# Windows test program (SetupE2E.WholeUpdate, 'OneFixedDrive.*'); a filter that
# names no case fails. Options, before NAME:
#   --x64-stand-in   the x86_64 build of the same sources under wine64, here,
#                    instead of the build that ships
#   --wine10         under Debian 13's Wine 10 (scripts/wine10-root.sh)
#   --wow64          the build that ships in a 64-bit prefix (WoW64), as
#                    Proton, Lutris and Bottles run it
# It goes through scripts/windows-tests.sh (WINDOWS_TESTS_ONLY), which runs
# the Windows stage's steps; docs/test-bed.md has the table of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh

usage() {
  echo "usage: scripts/test-one.sh [--x64-stand-in] [--wine10] [--wow64] NAME [CASE] | --list" >&2
  exit 2
}
fail() {
  echo "test-one: $*" >&2
  exit 2
}

list= stand_in= wine10= wow64=
while [ $# -gt 0 ]; do
  case "$1" in
    --list) list=1 ;;
    --x64-stand-in) stand_in=1 ;;
    --wine10) wine10=1 ;;
    --wow64) wow64=1 ;;
    -*) usage ;;
    *) break ;;
  esac
  shift
done
[ -n "$list" ] || [ $# -ge 1 ] && [ $# -le 2 ] || usage
name=${1:-} case=${2:-}
[ -z "$stand_in" ] || [ -z "$wine10" ] || fail "Wine 10's root has no wine64 for the x86_64 stand-in"
[ -z "$stand_in" ] || [ -z "$wow64" ] || fail "--wow64 runs the build that ships; the x86_64 stand-in is 64-bit already"

jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
# The Windows programs that run in the search's drive layouts, not under CTest.
search_programs=(search_walk_test search_e2e_test)

# A preset's CTest names (NAME matches its label when one is given).
ctest_names() {
  ctest --test-dir "build/$1" -N ${2:+-L "$2"} | sed -n 's/^ *Test *#[0-9]*: //p'
}
# The host's GoogleTest cases are known once its tests are built; the build
# speaks only when it fails, so that the first line stays the one below.
build_host() {
  local log=build/test-one-host-build.log
  mkdir -p build
  if ! { cmake --preset host && cmake --build --preset host -j "$jobs"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    fail "the host build failed (all of it: $log)"
  fi
}

if [ -n "$list" ]; then
  cmake --preset windows >/dev/null || fail "the windows preset does not configure"
  all=$(ctest_names windows)
  nowine=$(ctest_names windows nowine)
  echo "Windows tests, on the shipped i686 build under Wine (scripts/test-one.sh NAME [CASE]):"
  printf '%s\n' "$all" | grep -vxF -f <(printf '%s\n' "$nowine") | sed 's/^/  /'
  echo "  pictures (the README's pictures against a fresh rendering)"
  for program in "${search_programs[@]}"; do
    echo "  $program (in the drive layouts $(SEARCH_PROGRAM=$program bash scripts/search-tests.sh --selection))"
  done
  echo "Checks of the i686 build's files, here with no Wine:"
  printf '%s\n' "$nowine" | sed 's/^/  /'
  build_host
  echo "Host tests, natively (one GoogleTest case each, or a script):"
  ctest_names host | sed 's/^/  /'
  exit 0
fi

# Which kind of test NAME is: the Windows names are known once the preset is
# configured.
cmake --preset windows >/dev/null || fail "the windows preset does not configure"
kind=
if printf '%s\n' "${search_programs[@]}" pictures | grep -xF -- "$name" >/dev/null; then
  kind=windows
elif ctest_names windows | grep -xF -- "$name" >/dev/null; then
  kind=windows
  if ctest_names windows nowine | grep -xF -- "$name" >/dev/null; then kind=nowine; fi
elif build_host && ctest_names host | grep -xF -- "$name" >/dev/null; then
  kind=host
else
  fail "no test named '$name' (scripts/test-one.sh --list lists them; names are case-sensitive)"
fi

case "$kind" in
  host)
    [ -z "$case" ] || fail "$name is a host test, one case already: CASE is for the Windows test programs"
    [ -z "$stand_in$wine10$wow64" ] || fail "$name is a host test: it runs natively"
    echo "test-one: $name natively (preset host, build/host)"
    # CTest takes a regular expression: NAME's own characters, exactly.
    ctest --preset host -R "^$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$" || status=$?
    echo "(the test's output: build/host/Testing/Temporary/LastTest.log)"
    exit "${status:-0}"
    ;;
  nowine)
    [ -z "$case$stand_in$wine10$wow64" ] || fail "$name checks the i686 build's files: it takes no CASE and no Wine"
    echo "test-one: $name: a check of the shipped i686 build's files (build/windows), here with no Wine"
    ;;
  windows)
    where=
    if [ "$name" = search_walk_test ] || [ "$name" = search_e2e_test ]; then
      layouts=$(SEARCH_PROGRAM=$name GTEST_FILTER=$case bash scripts/search-tests.sh --selection) || exit 2
      where=" in the drive layouts $layouts"
    fi
    [ "$name" != pictures ] || [ -z "$case$stand_in$wine10$wow64" ] ||
      fail "the pictures are of the shipped build under Wine 8, all of them"
    UPDATER_X64_STAND_IN=$stand_in WINE_FLAVOUR=${wine10:+wine10} wine_pick_build
    echo "test-one: $name${case:+, cases $case}$where: $(UPDATER_X64_STAND_IN=$stand_in WINE_FLAVOUR=${wine10:+wine10} WINE_WOW64=$wow64 wine_describe)"
    ;;
esac
export WINDOWS_TESTS_ONLY=$name
[ -z "$case" ] || export GTEST_FILTER=$case
[ -z "$stand_in" ] || export UPDATER_X64_STAND_IN=1
[ -z "$wine10" ] || export WINE_FLAVOUR=wine10
[ -z "$wow64" ] || export WINE_WOW64=1
exec bash scripts/windows-tests.sh
