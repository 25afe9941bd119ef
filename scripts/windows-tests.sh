#!/usr/bin/env bash
# The `windows` stage of scripts/test.sh: builds the i686 SETUP.EXE, checks its
# import table and the stub's size, and runs the Windows tests under Wine (or in
# the emulated machine where 32-bit code cannot run) on an Xvfb of its own,
# stopping everything it started at the end. Runs on a Debian 12 machine with
# no display; as root it also runs the full-disk case.
#   scripts/windows-tests.sh
# WINE_FLAVOUR=wine10 (the `windows-wine10` stage) runs the layout test and
# SETUP.EXE's end-to-end tests under Wine 10 in its Debian 13 root instead,
# without the build's checks; with UPDATER_WINE10_ALL=1, every step.
#
# WINDOWS_TESTS_ONLY=NAME runs one step alone, wherever the stage would run it
# (scripts/test-one.sh sets it): a test of the preset's CTest list (the layout
# test on its own screen; GTEST_FILTER narrows it to cases), `pictures` (the
# README's pictures against a fresh rendering), search_walk_test or
# search_e2e_test in their drive layouts, `search` for every layout
# (LAYOUTS and GTEST_FILTER narrow them), or `wow64` for the run in a 64-bit
# prefix. WINE_WOW64=1 runs the chosen step in a 64-bit prefix too.
# UPDATER_X64_STAND_IN=1 runs the x86_64 stand-in here instead of the shipped
# build.
# Its steps, the flavours and what the tests need are in docs/test-bed.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh

jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
only=${WINDOWS_TESTS_ONLY:-}
if [ -n "${GTEST_FILTER:-}" ] && [ -z "$only" ]; then
  echo "windows-tests: GTEST_FILTER narrows one test program: scripts/test-one.sh NAME CASE" >&2
  exit 2
fi

# In the test machine the build is the host's (it has no compilers).
if [ -z "${WINDOWS_TESTS_BUILT:-}" ]; then
  echo "--- the product: i686 SETUP.EXE"
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  if [ -z "$only" ] && [ "${WINE_FLAVOUR:-}" != wine10 ]; then
    ctest --preset windows -L nowine
    echo "--- the stub's size, and the room left under its limit"
    bash scripts/stub-size.sh --top 8
  fi
  # A check of the built files (label nowine) needs MinGW's objdump and no
  # Wine: here, on the i686 build, whatever the flavour.
  if [ -n "$only" ] && ctest --test-dir build/windows -N -L nowine | grep -E "Test +#[0-9]+: $only\$" >/dev/null; then
    echo "--- $only: a check of the i686 build's files, here (no Wine)"
    exec ctest --preset windows -L nowine -R "^$only\$"
  fi
fi

wine_pick_flavour
if wine_i686_elsewhere; then
  # What narrows the run goes along.
  forward=
  for setting in WINDOWS_TESTS_ONLY GTEST_FILTER LAYOUTS WINE_WOW64; do
    [ -z "${!setting:-}" ] || forward+="$setting=${!setting@Q} "
  done
  echo "--- Windows tests${only:+ ($only${GTEST_FILTER:+, $GTEST_FILTER})}: $(wine_describe)"
  if [ "${WINE_FLAVOUR:-}" = wine10 ]; then
    bash scripts/guest-run.sh --wine10 --bring build/windows/Testing -- \
      "${forward}WINE_FLAVOUR=wine10 UPDATER_WINE10_ALL=${UPDATER_WINE10_ALL:-0} WINDOWS_TESTS_BUILT=1 bash scripts/windows-tests.sh"
    exit 0  # the root has no wine64 for the x86_64 build
  fi
  bring=(--bring build/windows/Testing)
  # The fresh pictures, to look at where they differ.
  if [ -z "$only" ] || [ "$only" = pictures ]; then bring+=(--bring build/windows/pictures); fi
  bash scripts/guest-run.sh "${bring[@]}" -- "${forward}WINDOWS_TESTS_BUILT=1 bash scripts/windows-tests.sh"
  [ -z "$only" ] || exit 0
  # Opt-in: with the image built from scratch, the x86_64 run on top would take
  # the test command past an hour on a 2-core machine.
  if [ "${UPDATER_X64_TESTS:-0}" != 1 ]; then
    echo "(the x86_64 build's run under wine64 here is left out: UPDATER_X64_TESTS=1 adds it)"
    exit 0
  fi
  export UPDATER_X64_STAND_IN=1
fi
if [ "$WINE_PRESET" != windows ]; then
  cmake --preset "$WINE_PRESET" >/dev/null
  cmake --build --preset "$WINE_PRESET" -j "$jobs"
fi
echo "--- Windows tests${only:+ ($only${GTEST_FILTER:+, $GTEST_FILTER})}: $(wine_describe)"

# The search's tests need drive layouts of their own (drive letters and types,
# no Z:), each with a restarted Wine server: a prefix, an X server and runs of
# their own.
search_tests() {
  SEARCH_TESTS_BUILT=1 bash scripts/search-tests.sh
}
# The shipped build in a 64-bit prefix (WoW64), as Proton, Lutris and Bottles
# run it, in prefixes of their own (-wow64): what WoW64 puts between the
# program and the system. The update's file handling and the per-user record
# (the whole update, a folder that is not the game's, the game running, a full
# disk, a read-only game), the windows read from another process (the screen
# reader's names, the single instance), the dialog, the search over a fixed
# drive and the chooser's folders. Every case of the two programs there takes
# about 17 minutes in the emulated machine, too long to run under both Wines
# beside the rest; these take 5 to 14 (docs/test-bed.md).
wow64_setup_cases='SetupE2E.WholeUpdate:SetupE2E.ScreenReadersNameEveryControl'
wow64_setup_cases+=':SetupE2E.SecondCopyEndsSilentlyAndFirstCarriesOn:SetupE2E.NoRecordShowsTheDialogAloneAndExitEndsTheProgram'
wow64_setup_cases+=':SetupE2E.MissingFolderThenTheGamesFolderChosenThenUpdatedInOneRun:UpdateChecks.AcceptedOriginalIsUpdated'
wow64_setup_cases+=':UpdateChecks.RunningGameIsNamedAndTheStartButtonUpdatesOnceItIsClosed'
wow64_setup_cases+=':UpdateChecks.FullDiskShowsTheSystemsLine:UpdateChecks.ReadOnlyGameIsUpdatedAndStaysReadOnly'
wow64_search_cases='OneFixedDrive.FindsTheGameFolderAndOpensTheUpdateWindow:OneFixedDrive.NothingFoundSaysSoThenTurnsIdle'
wow64_search_cases+=':OneFixedDrive.CancelTurnsIdleAtOnceAndReportsNothingFound:ChooserTest.FoldersOpenedInTheTreeAreRememberedAndChosen'
wow64_search_cases+=':ChooserTest.MissingFolderIsCreatedOnlyAfterYes'
wow64_search_cases+=':Chooser/ChooserTyped.AcceptsOnlyAFolderHoldingTheMarker/good:Chooser/ChooserTyped.AcceptsOnlyAFolderHoldingTheMarker/hangul_folder'
# Where 32-bit code runs only under emulation, the x86_64 stand-in is
# 64-bit already: nothing to add.
wow64() {
  [ "$WINE_PRESET" = windows ] || return 0
  local status=0 started=$SECONDS
  (
    export WINE_WOW64=1
    wine_pick_flavour
    echo "--- the end-to-end tests: $(wine_describe)"
    trap 'wine_server -k >/dev/null 2>&1 || true; rm -f "$WINE_PREFIX/dosdevices/t:"' EXIT
    wine_run --init
    # The search's prefix starts as a copy of this one, fresh: where no ready
    # prefix comes with the machine (Wine 10), wineboot makes a 64-bit prefix
    # in minutes under emulation.
    search_prefix=$(. scripts/search-layouts.sh && search_layouts_prefix)
    if [ ! -f "$search_prefix/system.reg" ]; then
      mkdir -p "$search_prefix"
      cp -a "$WINE_PREFIX/." "$search_prefix/"
    fi
    [ -z "${UPDATER_TEST_FULL_DISK:-}" ] || ln -sfn "$full_disk" "$WINE_PREFIX/dosdevices/t:"
    GTEST_FILTER=$wow64_setup_cases one_test setup_e2e_test || status=1
    GTEST_FILTER=$wow64_search_cases LAYOUTS=fixed SEARCH_PROGRAM=search_e2e_test search_tests || status=1
    exit "$status"
  ) || status=1
  echo "--- the run in a 64-bit prefix took $((SECONDS - started)) s"
  return "$status"
}

case "$only" in
  search) search_tests; exit ;;
  search_walk_test | search_e2e_test) SEARCH_PROGRAM=$only search_tests; exit ;;
esac

full_disk="$WINE_BUILD/full-disk"
drive_t="$WINE_PREFIX/dosdevices/t:"
cleanup() {
  wine_stop
  # The main X server, when the small-screen run had taken its place.
  if [ -n "${main_xvfb:-}" ]; then kill "$main_xvfb" 2>/dev/null || true; fi
  rm -f "$drive_t"
  if mountpoint -q "$full_disk" 2>/dev/null; then umount "$full_disk" || true; fi
}
trap cleanup EXIT

wine_start_xvfb
echo "X display $DISPLAY"
wine_run --init
# No persistent Wine server: Wine's own background processes would inherit the
# output pipe of the first test and CTest would wait for it until its timeout.
# The server ends with each test program's last process instead.

unset UPDATER_TEST_FULL_DISK
if [ "$(id -u)" -eq 0 ]; then
  mkdir -p "$full_disk"
  mountpoint -q "$full_disk" || mount -t tmpfs -o size=512k tmpfs "$full_disk" 2>/dev/null || true
  if mountpoint -q "$full_disk"; then
    ln -sfn "$full_disk" "$drive_t"
    export UPDATER_TEST_FULL_DISK='T:'
  else
    echo "full-disk case skipped: cannot mount a tmpfs here"
  fi
else
  echo "full-disk case skipped: mounting a tmpfs needs root"
fi

# Runs a command on an X screen of its own, WIDTHxHEIGHTxDEPTH. Wine takes the
# screen's size when its server starts, so the server is ended before and after.
on_screen() {
  local size=$1 status=0 xvfb
  shift
  wine_server -k >/dev/null 2>&1 || true
  main_display=$DISPLAY main_xvfb=$WINE_XVFB_PID
  WINE_SCREEN=$size wine_start_xvfb
  xvfb=$WINE_XVFB_PID
  "$@" || status=$?
  wine_server -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  export DISPLAY=$main_display
  WINE_XVFB_PID=$main_xvfb main_xvfb=
  return "$status"
}

# The README's pictures (scripts/screenshots.sh, in prefixes of their own)
# rendered afresh and compared with docs/pictures/: those of Wine 8 at 96 and
# 144 dpi, of the shipped build.
pictures() {
  local status=0 started=$SECONDS
  wine_server -k >/dev/null 2>&1 || true
  SCREENSHOTS_BUILT=1 bash scripts/screenshots.sh --check || status=1
  SCREENSHOTS_BUILT=1 bash scripts/screenshots.sh --check --dpi 144 || status=1
  echo "--- the pictures' check took $((SECONDS - started)) s"
  return "$status"
}

# One test program; a case filter that names no case is a failure, not a
# pass. CTest keeps the program's output in its log.
one_test() {
  local log=$WINE_BUILD/Testing/Temporary/LastTest.log status=0
  ctest --preset "$WINE_PRESET" -R "^$1\$" || status=$?
  if [ -n "${GTEST_FILTER:-}" ] && grep -q 'Running 0 tests from 0 test suites' "$log"; then
    echo "windows-tests: GTEST_FILTER='$GTEST_FILTER' names no case of $1" >&2
    status=1
  fi
  echo "(the test's output: ${log#"$PWD/"})"
  return "$status"
}

if [ -n "$only" ]; then
  case "$only" in
    pictures)
      if [ "$WINE_PRESET" != windows ] || [ "${WINE_FLAVOUR:-}" = wine10 ]; then
        echo "windows-tests: the pictures are of the shipped build under Wine 8" >&2
        exit 2
      fi
      pictures
      ;;
    layout_test) on_screen 2048x1536x24 one_test layout_test ;;
    wow64) wow64 ;;
    *) one_test "$only" ;;
  esac
  exit
fi

# The import-table checks (label nowine) need MinGW's objdump: in the test
# machine, which has none, they ran on the host already. The layout test runs
# next, on a screen of its own. Under Wine 10 only SETUP.EXE's end-to-end tests
# and the layout test, unless UPDATER_WINE10_ALL=1 asks for every step.
select=(-E '^layout_test$')
wine10_only=
if [ "${WINE_FLAVOUR:-}" = wine10 ] && [ "${UPDATER_WINE10_ALL:-0}" != 1 ]; then
  select=(-R 'setup_e2e_test$')
  wine10_only=1
fi
if [ -n "${WINDOWS_TESTS_BUILT:-}" ]; then
  ctest --preset "$WINE_PRESET" -LE nowine "${select[@]}"
else
  ctest --preset "$WINE_PRESET" "${select[@]}"
fi

# The windows at up to 192 dpi: on a screen as large as 1024 x 768 is at 200 %,
# as a screen set to that scale is.
on_screen 2048x1536x24 ctest --preset "$WINE_PRESET" -R '^layout_test$'
if [ -n "$wine10_only" ]; then
  wow64
  exit
fi

# Centring on a screen narrower than the update window: the update window's
# end-to-end layout test once more on a 535 x 400 screen (a left edge of -1).
on_screen 535x400x24 env GTEST_FILTER='SetupE2E.UpdateWindowLayoutFocusAndTabOrder' \
  ctest --preset "$WINE_PRESET" -R '^setup_e2e_test$'

if [ "$WINE_PRESET" = windows ] && [ "${WINE_FLAVOUR:-}" != wine10 ]; then pictures; fi

search_tests
wow64
