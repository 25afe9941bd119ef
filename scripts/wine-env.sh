# Shared by the scripts that run Windows programs under Wine (sourced, not
# run): which Wine flavour this machine can run, a private X server, and
# cleanup.
#
# The shipped SETUP.EXE is the i686 build (preset `windows`). Where the host
# can execute 32-bit code, Windows programs run under wine32 in a 32-bit
# prefix. Where it cannot (a kernel without IA-32 emulation: "Exec format
# error"), the scripts run the i686 build in the emulated test machine
# (scripts/guest-run.sh); the same sources built for x86_64 (preset
# `windows-x64`) under wine64 in a 64-bit prefix are a stand-in, run only where
# a script says so (UPDATER_X64_STAND_IN=1, UPDATER_X64_TESTS=1, run.sh without
# --i686). Each build folder holds its own prefix (<build>/wineprefix), made
# once and reused.
#
# WINE_FLAVOUR=wine10 takes the second Wine: Debian 13's Wine 10, in the root
# of scripts/wine10-root.sh (made once per machine), through which
# scripts/wine-run and scripts/wine-server then go (scripts/wine10-exec). Its
# prefixes sit beside Wine 8's, named with -wine10 (<build>/wineprefix-wine10).
#
# WINE_WOW64=1 runs the i686 build in a 64-bit prefix instead (WoW64), as
# Proton, Lutris and Bottles run it: its prefixes are named with -wow64
# (<build>/wineprefix-wow64, and -wow64-wine10 under Wine 10).

# Whether the shipped i686 build runs here: this machine executes 32-bit code,
# and UPDATER_I686_GUEST=1 does not send it to the emulated test machine of
# scripts/guest-run.sh all the same.
wine_i686_runs_here() {
  [ "${UPDATER_I686_GUEST:-}" != 1 ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

# Sets WINE_PRESET and WINE_ARCH alone: wine_pick_flavour's choice of build.
wine_pick_build() {
  if [ "${UPDATER_X64_STAND_IN:-}" != 1 ] && wine_i686_runs_here; then
    WINE_PRESET=windows WINE_ARCH=win32
  else
    WINE_PRESET=windows-x64 WINE_ARCH=win64
  fi
}

# Sets WINE_PRESET, WINE_ARCH, WINE_BUILD, WINE_PREFIX (and WINE_PREFIX_SUFFIX,
# which names the flavour's other prefixes), and WINE_SETUP_EXE: the
# build's SETUP.EXE, which the build target `setup` makes from the stub with
# paypack -s (SETUP_EXE in shell/CMakeLists.txt). The i686 build where it runs
# here (wine_i686_runs_here); otherwise, and with UPDATER_X64_STAND_IN=1 on any
# machine, the x86_64 stand-in, which the callers that mean the shipped build
# send to the emulated machine instead unless the stand-in was asked for
# (wine_i686_elsewhere).
wine_pick_flavour() {
  wine_pick_build
  WINE_PREFIX_SUFFIX=
  if [ "${WINE_WOW64:-}" = 1 ] && [ "$WINE_ARCH" = win32 ]; then
    WINE_PREFIX_SUFFIX=-wow64
    export WINE_WOW64
  fi
  if [ "${WINE_FLAVOUR:-}" = wine10 ]; then
    WINE_PREFIX_SUFFIX+=-wine10
    # Made (or found) once here rather than by each program's start.
    WINE10_ROOT=${WINE10_ROOT:-$(bash scripts/wine10-root.sh)}
    export WINE_FLAVOUR WINE10_ROOT
  fi
  WINE_BUILD="$PWD/build/$WINE_PRESET"
  WINE_PREFIX="$WINE_BUILD/wineprefix$WINE_PREFIX_SUFFIX"
  WINE_SETUP_EXE="$WINE_BUILD/shell/SETUP.EXE"
}

# After wine_pick_build: true when the shipped i686 build is to run, but
# not here (the emulated machine's turn), i.e. the stand-in was not asked for.
wine_i686_elsewhere() {
  [ "$WINE_PRESET" != windows ] && [ "${UPDATER_X64_STAND_IN:-}" != 1 ]
}

# After wine_pick_build: which build runs under which Wine, and where, in
# words, for the first line a script prints.
wine_describe() {
  local wine="Wine 8 (Debian 12)" where="here" prefix="under wine32 in a 32-bit prefix"
  [ "${WINE_FLAVOUR:-}" != wine10 ] || wine="Wine 10 (Debian 13's, scripts/wine10-root.sh)"
  [ "${WINE_WOW64:-}" != 1 ] || prefix="in a 64-bit prefix (WoW64)"
  if wine_i686_elsewhere; then
    where="in the emulated test machine, as this machine cannot execute 32-bit code"
    [ "${UPDATER_I686_GUEST:-}" != 1 ] || where="in the emulated test machine (UPDATER_I686_GUEST=1)"
    echo "the shipped i686 build (build/windows) $prefix of $wine, $where"
  elif [ "$WINE_PRESET" = windows ]; then
    echo "the shipped i686 build (build/windows) $prefix of $wine, $where"
  else
    echo "the x86_64 stand-in (build/windows-x64), not the build that ships, under wine64 of $wine, $where"
  fi
}

# The folder of wine-run and wine-server, so that the functions below work
# from any current folder.
WINE_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Runs a Windows program (or --init) in the flavour's prefix.
wine_run() {
  "$WINE_SCRIPTS/wine-run" --prefix="$WINE_PREFIX" --arch="$WINE_ARCH" "$@"
}

wine_server() {
  WINEPREFIX="$WINE_PREFIX" "$WINE_SCRIPTS/wine-server" "$@"
}

# Starts Xvfb on the first free display from WINE_DISPLAY_FROM (default 40),
# with a screen of WINE_SCREEN (default 1024x768x24), and exports DISPLAY. Sets
# WINE_XVFB_PID.
wine_start_xvfb() {
  local n=${WINE_DISPLAY_FROM:-40}
  while [ "$n" -lt 100 ]; do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 "${WINE_SCREEN:-1024x768x24}" -nolisten tcp >/dev/null 2>&1 &
      WINE_XVFB_PID=$!
      local tries=0
      while [ $tries -lt 100 ] && kill -0 "$WINE_XVFB_PID" 2>/dev/null; do
        if xdpyinfo -display ":$n" >/dev/null 2>&1; then
          export DISPLAY=":$n"
          return 0
        fi
        sleep 0.1
        tries=$((tries + 1))
      done
      kill "$WINE_XVFB_PID" 2>/dev/null || true
      wait "$WINE_XVFB_PID" 2>/dev/null || true
      WINE_XVFB_PID=
    fi
    n=$((n + 1))
  done
  echo "wine-env: no free X display between ${WINE_DISPLAY_FROM:-40} and 99" >&2
  return 1
}

# Ends every Wine process of the prefix and the Xvfb started here. Safe to call
# twice and from a trap.
wine_stop() {
  if [ -n "${WINE_PREFIX:-}" ] && [ -d "$WINE_PREFIX" ]; then
    wine_server -k >/dev/null 2>&1 || true
  fi
  if [ -n "${WINE_XVFB_PID:-}" ]; then
    kill "$WINE_XVFB_PID" 2>/dev/null || true
    wait "$WINE_XVFB_PID" 2>/dev/null || true
    WINE_XVFB_PID=
  fi
}
