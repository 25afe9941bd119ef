#!/usr/bin/env bash
# The README's first command: builds SETUP.EXE and runs it under Wine over a
# demo game folder, so that the update window comes up.
#
#   scripts/run.sh [--i686] [--payload EXE | --container FILE] [--no-record] [--seconds N]
#                  [--replaces [--game old|new|other]] [--dpi N]
#
#   --payload EXE     carry this game executable (packed by paypack at build
#                     time); the environment variable SETUP_PAYLOAD does the same
#   --container FILE  carry this ready payload container as it is
#                     (SETUP_PAYLOAD_CONTAINER); neither: the demo game
#   --no-record       remove the game folder record first, so that the program
#                     starts as on a machine where the game's installation left
#                     none (the install-folder dialog comes up)
#   --seconds N       with no display of your own: how long to wait for the
#                     program before stopping it (default 90)
#   --replaces        show the check of what the update replaces: SETUP.EXE made
#                     with paypack -s --replaces and the old demo game (1.00), so
#                     that it updates that game only
#   --game WHAT       what the demo game folder holds as the game executable:
#                     old (default: the demo game 1.00), new (the carried game
#                     already: with --replaces, the update says it is applied
#                     and writes nothing) or other (another program, Wine's
#                     notepad.exe: with --replaces, the update refuses it and
#                     writes nothing)
#   --dpi N           the screen's DPI for this run (Wine's LogPixels: 120, 144,
#                     192 for 125, 150, 200 %), in a prefix of its own
#                     (build/<preset>/wineprefix-<N>dpi), so that no test runs at it
#                     later; SETUP.EXE lays its windows out at that DPI.
#                     WINE_FLAVOUR=wine10 runs under Wine 10, which stretches
#                     a window that is not DPI-aware as Windows does (Wine 8
#                     never does)
#   --i686            run the shipped i686 build under wine32 even where this
#                     machine cannot execute 32-bit code: then it runs headless
#                     in the emulated test machine (scripts/guest-run.sh; the
#                     first time its image is built, 6 to 10 minutes) and the
#                     screenshots come back here
#
# It makes the shipped i686 SETUP.EXE (build/windows/shell/SETUP.EXE, the stub
# filled in by paypack -s as a publisher does). Where this machine cannot
# execute 32-bit code it also makes the x86_64 one from the same sources and
# runs that under wine64 (see scripts/wine-env.sh), unless --i686 is given.
#
# The demo game folder is C:\Games\Torvelin in the Wine prefix of that build
# (build/<preset>/wineprefix/drive_c/Games/Torvelin): the marker file
# MG_DATA.MBL and an old TORVELIN.EXE (the demo game, version 1.00), recorded
# in HKEY_CURRENT_USER\Software\KAVO\TORVELIN, GameDir = C:\Games\Torvelin\.
# (The script takes these names from product/names.h.)
#
# With --replaces, SETUP.EXE is build/<preset>/run-replaces/SETUP.EXE, made by
# the host tools' paypack from the same game (`paypack -i` lists what it carries).
#
# With a working $DISPLAY, SETUP.EXE opens there and the script waits until you
# close it. Without one, it runs on a private Xvfb and drives the update
# itself: a screenshot of the update window (screenshots/setup-window.png), the
# start button pressed, a screenshot of the box that answers it, the completion
# message or another (screenshots/setup-done.png), the box confirmed; then it
# reports what TORVELIN.EXE holds. It stops the program after --seconds at the
# latest.
set -euo pipefail
cd "$(dirname "$0")/.."

payload=${SETUP_PAYLOAD:-}
container=${SETUP_PAYLOAD_CONTAINER:-}
record=1
seconds=90
i686=
replaces=
dpi=
game_holds=old
pass=()  # the options for the run inside the test machine
while [ $# -gt 0 ]; do
  case "$1" in
    --payload) payload=$(realpath "$2"); container=; shift ;;
    --container) container=$(realpath "$2"); payload=; shift ;;
    --no-record) record=; pass+=(--no-record) ;;
    --seconds) seconds=$2; pass+=(--seconds "$2"); shift ;;
    --i686) i686=1 ;;
    --dpi) dpi=$2; pass+=(--dpi "$2"); shift ;;
    --replaces) replaces=1; pass+=(--replaces) ;;
    --game)
      case "${2:-}" in old|new|other) game_holds=$2 ;; *) echo "run.sh: --game old, new or other" >&2; exit 2 ;; esac
      pass+=(--game "$2"); shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[ -z "$payload" ] || payload=$(realpath "$payload")
[ -z "$container" ] || container=$(realpath "$container")

. scripts/wine-env.sh
. scripts/product-names.sh
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

build() {  # preset: SETUP.EXE with the chosen payload (target setup), and the old demo game
  cmake --preset "$1" -DSETUP_PAYLOAD="$payload" -DSETUP_PAYLOAD_CONTAINER="$container" >/dev/null
  cmake --build --preset "$1" -j "$jobs" --target setup demo_game demo_game_old
  [ -z "$replaces" ] || make_replacing "build/$1"
}

# --replaces: SETUP.EXE carrying the same game, made to replace the old demo
# game only, with the paypack of the build's host tools.
make_replacing() {
  local dir=$1 in=${payload:-$1/tools/demo_game/demo_game.exe} as_container=()
  if [ -n "$container" ]; then in=$container; as_container=(--container); fi
  mkdir -p "$dir/run-replaces"
  "$dir/host-tools/tools/paypack/paypack" -s -q -f "${as_container[@]}" \
    --replaces "$dir/tools/demo_game/demo_game_old.exe" "$in" "$dir/run-replaces/SETUP.EXE"
  echo "--- $dir/run-replaces/SETUP.EXE: made with paypack -s --replaces demo_game_old.exe"
  "$dir/host-tools/tools/paypack/paypack" -i "$dir/run-replaces/SETUP.EXE" | sed 's/^/    /'
}

# Inside the test machine (UPDATER_RUN_BUILT): the host's build as it is.
if [ -z "${UPDATER_RUN_BUILT:-}" ]; then
  bash scripts/install-deps.sh
  echo "--- building SETUP.EXE (i686, the one that ships)"
  build windows
fi
wine_pick_flavour
# Wine 10's root has wine32 only: the i686 build, wherever it can run.
[ "${WINE_FLAVOUR:-}" != wine10 ] || i686=1
if [ "$WINE_PRESET" != windows ] && [ -n "$i686" ]; then
  why="this machine cannot execute 32-bit code"
  [ "${UPDATER_I686_GUEST:-}" != 1 ] || why="UPDATER_I686_GUEST=1"
  echo "--- $why: running it under wine32 in the emulated test machine"
  if [ -n "$payload" ]; then
    # The carried game, inside the clone's copy, for the report at the end.
    cp "$payload" build/windows/carried-game.exe
    pass+=(--payload build/windows/carried-game.exe)
  fi
  wine10=()
  [ "${WINE_FLAVOUR:-}" != wine10 ] || wine10=(--wine10)
  exec bash scripts/guest-run.sh "${wine10[@]}" --bring screenshots --minutes 20 -- \
    "${WINE_FLAVOUR:+WINE_FLAVOUR=$WINE_FLAVOUR }UPDATER_RUN_BUILT=1 bash scripts/run.sh ${pass[*]@Q}"
fi
if [ "$WINE_PRESET" != windows ]; then
  echo "--- this machine cannot execute 32-bit code: building the x86_64 SETUP.EXE to run under wine64"
  build "$WINE_PRESET"
fi
carried="${payload:-$WINE_BUILD/tools/demo_game/demo_game.exe}"
setup_exe=$WINE_SETUP_EXE
[ -z "$replaces" ] || setup_exe=$WINE_BUILD/run-replaces/SETUP.EXE

own_display=
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  own_display=1
fi
trap wine_stop EXIT
if [ -z "$own_display" ]; then
  wine_start_xvfb
  echo "--- no display of yours: running on a private Xvfb $DISPLAY"
fi

[ -z "$dpi" ] || WINE_PREFIX=$WINE_BUILD/wineprefix-${dpi}dpi$WINE_PREFIX_SUFFIX
wine_run --init
if [ -n "$dpi" ]; then
  # Wine 8 and 10 read it as each process starts.
  wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  echo "--- $dpi dpi (prefix $WINE_PREFIX)"
fi
game="$WINE_PREFIX/drive_c/Games/Torvelin"
mkdir -p "$game"
printf 'demo marker\r\n' > "$game/$MARKER_FILE"
other_exe="$WINE_PREFIX/drive_c/windows/system32/notepad.exe"
case "$game_holds" in
  old) cp "$WINE_BUILD/tools/demo_game/demo_game_old.exe" "$game/$GAME_EXE"; holds="old $GAME_EXE" ;;
  new) cp "$carried" "$game/$GAME_EXE"; holds="the carried game as $GAME_EXE" ;;
  other) cp "$other_exe" "$game/$GAME_EXE"; holds="notepad.exe as $GAME_EXE" ;;
esac
section="HKCU\\$RECORD_KEY\\$RECORD_SECTION"
if [ -n "$record" ]; then
  wine_run reg add "$section" /v "$RECORD_VALUE" /t REG_SZ /d 'C:\Games\Torvelin\' /f >/dev/null
  echo "--- demo game folder C:\\Games\\Torvelin ($holds), recorded"
else
  wine_run reg delete "$section" /v "$RECORD_VALUE" /f >/dev/null 2>&1 || true
  echo "--- demo game folder C:\\Games\\Torvelin ($holds), no record"
fi

# Which file the name stands for and when it was written: what tells a file
# left alone from one written anew with the same bytes.
stamp() { stat -c '%i %y' "$game/$GAME_EXE" 2>/dev/null || true; }
before=$(stamp)

report() {
  if [ "$(stamp)" = "$before" ] && cmp -s "$game/$GAME_EXE" "$carried"; then
    echo "$GAME_EXE holds the carried game, and was not written: it already did."
  elif cmp -s "$game/$GAME_EXE" "$carried"; then
    echo "$GAME_EXE now holds the carried game."
  elif cmp -s "$game/$GAME_EXE" "$WINE_BUILD/tools/demo_game/demo_game_old.exe"; then
    echo "$GAME_EXE is still the old demo game."
  elif cmp -s "$game/$GAME_EXE" "$other_exe"; then
    echo "$GAME_EXE is still the other program (notepad.exe)."
  else
    echo "$GAME_EXE holds $(stat -c %s "$game/$GAME_EXE") bytes."
  fi
}

if [ -n "$own_display" ]; then
  echo "--- SETUP.EXE on $DISPLAY; close it to end"
  status=0
  wine_run "$setup_exe" || status=$?
  echo "SETUP.EXE ended with exit code $status."
  report
  exit 0
fi

mkdir -p screenshots
deadline=$((SECONDS + seconds))
wine_run "$setup_exe" &
setup_pid=$!
title='トルヴェリン・アップデーター'
window=
while [ $SECONDS -lt $deadline ]; do
  window=$(xdotool search --name "$title" 2>/dev/null | head -1 || true)
  [ -n "$window" ] || ! kill -0 "$setup_pid" 2>/dev/null || { sleep 0.5; continue; }
  break
done
if [ -z "$window" ]; then
  if kill -0 "$setup_pid" 2>/dev/null; then
    # Whatever it shows instead, in the picture; then it is stopped.
    import -window root screenshots/setup-no-window.png
    echo "SETUP.EXE showed no update window within $seconds seconds: stopping it (screenshots/setup-no-window.png)"
    wine_server -k >/dev/null 2>&1 || true
  fi
  status=0
  wait "$setup_pid" || status=$?
  echo "SETUP.EXE showed no update window and ended with exit code $status"
  [ -n "$record" ] || echo "(without a record it asks for the game folder; once no folder is recorded it ends silently)"
  exit 0
fi
# Let it paint: seconds in the emulated test machine. The screen stays black
# until the window is drawn.
for _ in $(seq 60); do
  sleep 0.5
  import -window root screenshots/setup-window.png
  [ "$(convert screenshots/setup-window.png -format '%[fx:mean>0]' info:)" = 1 ] && break
done
sleep 1
import -window root screenshots/setup-window.png
echo "--- the update window: screenshots/setup-window.png"
xdotool key space  # the start button has the focus
# The answer: the completion message or the information that the update is
# applied (captioned 情報), or an error box (captioned with the program's title).
while [ $SECONDS -lt $deadline ]; do
  [ -z "$(xdotool search --name '^(情報|Setup)$' 2>/dev/null | head -1)" ] || break
  kill -0 "$setup_pid" 2>/dev/null || break
  sleep 0.5
done
refused=
[ -z "$(xdotool search --name '^Setup$' 2>/dev/null | head -1)" ] || refused=1
sleep 1
import -window root screenshots/setup-done.png
echo "--- after the start button: screenshots/setup-done.png"
xdotool key Return
if [ -n "$refused" ]; then
  # After an error box the update window stays open: close it as its title
  # bar's close button would.
  sleep 2
  import -window root screenshots/setup-after-box.png
  xdotool key alt+F4
fi
while [ $SECONDS -lt $deadline ]; do
  kill -0 "$setup_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$setup_pid" 2>/dev/null; then
  echo "SETUP.EXE still runs after $seconds seconds: stopping it (see the screenshots)"
else
  status=0
  wait "$setup_pid" || status=$?
  echo "SETUP.EXE ended with exit code $status."
fi
report
