#!/usr/bin/env bash
# The folder search's tests under Wine, each in a drive layout of its own
# (scripts/search-layouts.sh): the walk called directly, and SETUP.EXE driven
# from outside for what the user sees. scripts/windows-tests.sh runs this
# script last.
#   scripts/search-tests.sh                        build and run everything
#   LAYOUTS="fixed walk" scripts/search-tests.sh   only the named layouts
#   scripts/test-one.sh search_e2e_test CASE       one program, or its cases
# Run by hand, it goes through scripts/windows-tests.sh, which builds the
# shipped i686 build and runs it here or in the emulated test machine, and
# says which; SEARCH_PROGRAM (one of the two programs) and GTEST_FILTER (cases,
# whose suites pick the layouts) narrow the run as LAYOUTS does.
#   scripts/search-tests.sh --selection            the layouts it would run, and exit
set -euo pipefail
cd "$(dirname "$0")/.."

# Each layout: its drives, the program that runs there and the suites it runs.
layouts=(walk fixed two-fixed not-fixed no-fixed)
declare -A layout_drives=(
  [walk]="c:cdrom d:hd e:hd f:hd g:hd"
  [fixed]="c:cdrom d:hd"
  [two-fixed]="c:cdrom d:hd e:hd"
  [not-fixed]="c:cdrom d:floppy e:network f:cdrom g:hd"
  [no-fixed]="c:cdrom"
)
declare -A layout_program=(
  [walk]=search_walk_test [fixed]=search_e2e_test [two-fixed]=search_e2e_test
  [not-fixed]=search_e2e_test [no-fixed]=search_e2e_test
)
declare -A layout_suites=(
  [walk]='*' [fixed]='OneFixedDrive*:Chooser*' [two-fixed]='TwoFixedDrives*'
  [not-fixed]='NonFixedDrives*' [no-fixed]='NoFixedDrive*'
)

fail() {
  echo "search-tests: $*" >&2
  exit 2
}

# Whether a case filter's positive patterns name a test of these suites: each
# pattern begins with its suite's name.
takes_cases() {
  local pattern suite
  local -a patterns suite_list
  IFS=: read -r -a patterns <<<"${2%%-*}"
  IFS=: read -r -a suite_list <<<"$1"
  for pattern in "${patterns[@]}"; do
    for suite in "${suite_list[@]}"; do
      # shellcheck disable=SC2053 # the suite is a pattern
      [[ $pattern == $suite ]] && return 0
    done
  done
  return 1
}

for name in ${LAYOUTS:-}; do
  [ -n "${layout_drives[$name]:-}" ] || fail "LAYOUTS names no layout '$name' (the layouts: ${layouts[*]})"
done
case "${SEARCH_PROGRAM:-}" in
  '' | search_walk_test | search_e2e_test) ;;
  *) fail "SEARCH_PROGRAM is search_walk_test or search_e2e_test, not '$SEARCH_PROGRAM'" ;;
esac
if [ -n "${GTEST_FILTER:-}" ] && [ -z "${SEARCH_PROGRAM:-}" ]; then
  fail "GTEST_FILTER narrows one program: scripts/test-one.sh search_e2e_test CASE (or search_walk_test)"
fi
chosen=()
for name in "${layouts[@]}"; do
  if [ -n "${LAYOUTS:-}" ] && [[ " $LAYOUTS " != *" $name "* ]]; then continue; fi
  if [ -n "${SEARCH_PROGRAM:-}" ] && [ "${layout_program[$name]}" != "$SEARCH_PROGRAM" ]; then continue; fi
  if [ -n "${GTEST_FILTER:-}" ] && ! takes_cases "${layout_suites[$name]}" "$GTEST_FILTER"; then continue; fi
  chosen+=("$name")
done
if [ ${#chosen[@]} -eq 0 ]; then
  fail "no layout runs ${SEARCH_PROGRAM:-any search test}${GTEST_FILTER:+ '$GTEST_FILTER'}" \
    "${LAYOUTS:+in LAYOUTS='$LAYOUTS' }(a case's suite picks its layout:" \
    "$(for name in "${layouts[@]}"; do printf '%s, %s %s; ' "$name" "${layout_program[$name]}" "${layout_suites[$name]}"; done))"
fi
[ "${1:-}" != --selection ] || { echo "${chosen[*]}"; exit 0; }

if [ -z "${SEARCH_TESTS_BUILT:-}" ]; then
  exec env WINDOWS_TESTS_ONLY="${SEARCH_PROGRAM:-search}" bash scripts/windows-tests.sh
fi
. scripts/search-layouts.sh

# The flavour first: the paths below are its build's.
wine_pick_flavour
echo "--- the search's tests in the layouts ${chosen[*]}: $(wine_describe)"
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

# A layout's program on its suites, or on the cases asked for; a case filter
# that names no case there is a failure, not a pass.
run_layout() {
  local exe=$1.exe log=$drives/run.log status=0
  if [ -z "${GTEST_FILTER:-}" ]; then
    run "$exe" --gtest_filter="$2"
    return
  fi
  search_program "$exe" --gtest_filter="$GTEST_FILTER" 2>&1 | tee "$log" || status=$?
  if grep -q 'Running 0 tests from 0 test suites' "$log"; then
    echo "search-tests: GTEST_FILTER='$GTEST_FILTER' names no case of $1 in this layout" >&2
    status=1
  fi
  [ "$status" -eq 0 ] || failed=$((failed + 1))
}

for name in "${chosen[@]}"; do
  layout "$name" "${layout_drives[$name]}" -- run_layout "${layout_program[$name]}" "${layout_suites[$name]}"
done

if [ "$failed" -ne 0 ]; then
  echo "search-tests: $failed test program(s) failed" >&2
  exit 1
fi
