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
# Its steps, the flavours and what the tests need are in docs/test-bed.md.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh

jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

# In the test machine the build is the host's (it has no compilers).
if [ -z "${WINDOWS_TESTS_BUILT:-}" ]; then
  echo "--- the product: i686 SETUP.EXE"
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  if [ "${WINE_FLAVOUR:-}" != wine10 ]; then
    ctest --preset windows -L nowine
    echo "--- the stub's size, and the room left under its limit"
    bash scripts/stub-size.sh --top 8
  fi
fi

wine_pick_flavour
if [ "$WINE_PRESET" != windows ]; then
  why="this host cannot execute 32-bit code"
  [ "${UPDATER_I686_GUEST:-}" != 1 ] || why="UPDATER_I686_GUEST=1"
  if [ "${WINE_FLAVOUR:-}" = wine10 ]; then
    echo "--- $why: the i686 build's Windows tests run under Wine 10's wine32 in an emulated x86-64 machine"
    bash scripts/guest-run.sh --wine10 --bring build/windows/Testing -- \
      "WINE_FLAVOUR=wine10 UPDATER_WINE10_ALL=${UPDATER_WINE10_ALL:-0} WINDOWS_TESTS_BUILT=1 bash scripts/windows-tests.sh"
    exit 0  # the root has no wine64 for the x86_64 build
  fi
  echo "--- $why: the i686 build's Windows tests run under wine32 in an emulated x86-64 machine"
  bash scripts/guest-run.sh --bring build/windows/Testing -- 'WINDOWS_TESTS_BUILT=1 bash scripts/windows-tests.sh'
  # Opt-in: with the image built from scratch, the x86_64 run on top would take
  # the test command past an hour on a 2-core machine.
  if [ "${UPDATER_X64_TESTS:-0}" != 1 ]; then
    echo "(the x86_64 build's run under wine64 here is left out: UPDATER_X64_TESTS=1 adds it)"
    exit 0
  fi
  echo "--- the same tests on the x86_64 build of the same sources, under wine64 on this host"
  cmake --preset "$WINE_PRESET" >/dev/null
  cmake --build --preset "$WINE_PRESET" -j "$jobs"
fi
echo "--- Windows tests: preset $WINE_PRESET under ${WINE_ARCH/win/wine}${WINE_FLAVOUR:+ ($WINE_FLAVOUR)}"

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
[ -z "$wine10_only" ] || exit 0

# Centring on a screen narrower than the update window: the update window's
# end-to-end layout test once more on a 535 x 400 screen (a left edge of -1).
on_screen 535x400x24 env GTEST_FILTER='SetupE2E.UpdateWindowLayoutFocusAndTabOrder' \
  ctest --preset "$WINE_PRESET" -R '^setup_e2e_test$'

# The search's tests need drive layouts of their own (drive letters and types,
# no Z:), each with a restarted Wine server: a prefix and runs of their own.
SEARCH_TESTS_BUILT=1 bash scripts/search-tests.sh
