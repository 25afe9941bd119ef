#!/usr/bin/env bash
# Pictures of what the user sees, taken under Xvfb inside a Wine virtual
# desktop (which draws the frames and title bars): the install-folder dialog,
# the directory chooser, the update window, the completion message and an
# error box, into docs/pictures/*.png (kept in the repository: the README shows
# them).
#
# tests/e2e/screenshot_poser drives SETUP.EXE into each state and waits; this
# script takes the picture and lets it go on (a handshake through files).
#
# The pictures are of the i686 SETUP.EXE that ships: where this machine cannot
# execute 32-bit code, they are taken in the emulated test machine
# (scripts/guest-run.sh), which runs this script with SCREENSHOTS_BUILT=1.
#
#   scripts/screenshots.sh [--dpi N]
# --dpi N: at N dpi (Wine's LogPixels, in a prefix of its own), into
# docs/pictures/*-Ndpi.png.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh

dpi=
if [ "${1:-}" = --dpi ]; then
  dpi=${2:?--dpi takes a number}
  case "$dpi" in *[!0-9]*) echo "screenshots: --dpi takes a number" >&2; exit 2 ;; esac
fi

if [ -z "${SCREENSHOTS_BUILT:-}" ]; then
  bash scripts/install-deps.sh
  jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs" --target setup screenshot_poser
fi
wine_pick_flavour
if [ "$WINE_PRESET" != windows ]; then
  echo "--- this machine cannot execute 32-bit code: the pictures are taken in the emulated test machine"
  exec bash scripts/guest-run.sh --bring docs/pictures --minutes 20 -- \
    "SCREENSHOTS_BUILT=1 bash scripts/screenshots.sh ${dpi:+--dpi $dpi}"
fi

# Kept in the repository (docs/pictures/), where the README shows them.
shots=$PWD/docs/pictures
handshake=$WINE_BUILD/screenshot-handshake
rm -rf "$handshake"
mkdir -p "$shots" "$handshake"
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

# The desktop grows with the scale, so that the windows keep their room.
desktop=1024x768
if [ -n "$dpi" ]; then
  WINE_PREFIX=$WINE_BUILD/wineprefix-${dpi}dpi$WINE_PREFIX_SUFFIX
  desktop=$((1024 * dpi / 96))x$((768 * dpi / 96))
  export WINE_SCREEN=${desktop}x24
fi
trap wine_stop EXIT
wine_start_xvfb
wine_run --init
if [ -n "$dpi" ]; then
  # Wine reads it as each process starts.
  wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
fi
wine_run explorer /desktop=shots,$desktop "$(windows_path "$WINE_BUILD/tests/e2e/screenshot_poser.exe")" \
  "$(windows_path "$WINE_SETUP_EXE")" "$(windows_path "$handshake")" &
poser=$!

taken=0
for name in install-folder-dialog directory-chooser update-window completion-message error-box; do
  for _ in $(seq 600); do
    [ -e "$handshake/ready-$name" ] || ! kill -0 "$poser" 2>/dev/null || { sleep 0.1; continue; }
    break
  done
  if [ ! -e "$handshake/ready-$name" ]; then
    echo "screenshots: SETUP.EXE never reached '$name'" >&2
    break
  fi
  sleep 1  # the last repaint
  picture=$name${dpi:+-${dpi}dpi}.png
  import -window root "$shots/$picture"
  # Only the windows: the empty desktop around them is cut off.
  convert "$shots/$picture" -trim +repage "$shots/$picture"
  touch "$handshake/shot-$name"
  echo "docs/pictures/$picture"
  taken=$((taken + 1))
done
status=0
wait "$poser" || status=$?
[ "$taken" -eq 5 ] && [ "$status" -eq 0 ]
