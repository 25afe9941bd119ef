#!/usr/bin/env bash
# Pictures of what the user sees, taken under Xvfb inside a Wine virtual
# desktop (which draws the frames and title bars): the install-folder dialog,
# the directory chooser, the update window, the completion message and an
# error box, into docs/pictures/*.png (kept in the repository: the README shows
# them); and the update window in high contrast, as its banner's test paints
# it, and at 120 dpi after a change from 144, as its layout test makes it.
#
# tests/e2e/screenshot_poser drives SETUP.EXE into each state and waits; this
# script takes the picture and lets it go on (a handshake through files).
#
# The pictures are of the i686 SETUP.EXE that ships: where this machine cannot
# execute 32-bit code, they are taken in the emulated test machine
# (scripts/guest-run.sh), which runs this script with SCREENSHOTS_BUILT=1.
#
#   scripts/screenshots.sh [--dpi N] [--check]
# --dpi N: at N dpi (Wine's LogPixels), into docs/pictures/*-Ndpi.png.
# --check: into build/windows/pictures/ instead, each then compared with its
# namesake in docs/pictures/ pixel for pixel; fails naming the pictures that
# differ (the Windows test stage runs it at 96 and 144 dpi). The same build,
# Wine, fonts and screen draw the same pixels, so any difference is a change.
# Each scale has a Wine prefix of its own (build/windows/wineprefix-pictures-Ndpi),
# which nothing else changes.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/wine-env.sh

dpi= check=
while [ $# -gt 0 ]; do
  case "$1" in
    --dpi)
      dpi=${2:?--dpi takes a number}
      case "$dpi" in *[!0-9]*) echo "screenshots: --dpi takes a number" >&2; exit 2 ;; esac
      shift
      ;;
    --check) check=1 ;;
    *) echo "usage: screenshots.sh [--dpi N] [--check]" >&2; exit 2 ;;
  esac
  shift
done

if [ -z "${SCREENSHOTS_BUILT:-}" ]; then
  bash scripts/install-deps.sh
  jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs" --target setup screenshot_poser banner_test layout_test
fi
# The pictures are of the shipped build: never of the stand-in.
unset UPDATER_X64_STAND_IN
wine_pick_flavour
# Kept in the repository (docs/pictures/), where the README shows them;
# checked ones go beside the build.
committed=docs/pictures
into=$committed
[ -z "$check" ] || into=build/windows/pictures
echo "--- pictures${dpi:+ at $dpi dpi} into $into/: $(wine_describe)"
if wine_i686_elsewhere; then
  exec bash scripts/guest-run.sh --bring "$into" --minutes 20 -- \
    "SCREENSHOTS_BUILT=1 bash scripts/screenshots.sh ${dpi:+--dpi $dpi} ${check:+--check}"
fi

names=(install-folder-dialog directory-chooser update-window completion-message error-box)
shots=$PWD/$into
handshake=$WINE_BUILD/screenshot-handshake
rm -rf "$handshake"
mkdir -p "$shots" "$handshake"
if [ -n "$check" ]; then
  for name in "${names[@]}"; do rm -f "$shots/$name${dpi:+-${dpi}dpi}.png" "$shots/$name${dpi:+-${dpi}dpi}-diff.png"; done
fi
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }

# The desktop grows with the scale, so that the windows keep their room.
desktop=1024x768
WINE_PREFIX=$WINE_BUILD/wineprefix-pictures-${dpi:-96}dpi$WINE_PREFIX_SUFFIX
if [ -n "$dpi" ]; then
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

taken=()
for name in "${names[@]}"; do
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
  echo "$into/$picture"
  taken+=("$picture")
done
status=0
wait "$poser" || status=$?
[ "${#taken[@]}" -eq "${#names[@]}" ] && [ "$status" -eq 0 ] || exit 1

# A picture that a test program paints into a BMP: PICTURE PROGRAM ARGS...
# (the program is given --picture=<the BMP's Windows path> last).
painted() {
  local picture=$1 program=$2
  shift 2
  rm -f "$shots/${picture%.png}.bmp" "$shots/${picture%.png}-diff.png"
  wine_run "$WINE_BUILD/tests/windows/$program.exe" "$@" \
    "--picture=$(windows_path "$shots/${picture%.png}.bmp")" >/dev/null ||
    { echo "screenshots: $program did not make $picture" >&2; exit 1; }
  convert "$shots/${picture%.png}.bmp" "$shots/$picture"
  rm -f "$shots/${picture%.png}.bmp"
  echo "$into/$picture"
  taken+=("$picture")
}

# The update window in high contrast, which Wine cannot switch on: as
# tests/windows/banner_test paints it (its client area, at 96 dpi only).
if [ -z "$dpi" ]; then
  painted update-window-high-contrast.png banner_test --gtest_filter='UpdateWindowBanner.*'
fi

# The update window moved to a monitor of another DPI, which Wine cannot do:
# tests/windows/layout_test sends it WM_DPICHANGED as Windows does, and writes
# its client area (the frame is Wine's, drawn still at the first DPI).
if [ "$dpi" = 144 ]; then
  painted update-window-120dpi-after-change-from-144.png layout_test "--child-dpi=$dpi" --picture-dpi=120
fi
[ -n "$check" ] || exit 0

# Each picture against the committed one: the same size, and no pixel apart.
differ=()
for picture in "${taken[@]}"; do
  fresh=$shots/$picture ref=$committed/$picture
  if [ ! -f "$ref" ]; then
    differ+=("$picture: not in $committed/")
    continue
  fi
  size=$(identify -format '%wx%h' "$fresh") ref_size=$(identify -format '%wx%h' "$ref")
  if [ "$size" != "$ref_size" ]; then
    differ+=("$picture: $size, committed $ref_size")
    continue
  fi
  pixels=$(compare -metric AE "$ref" "$fresh" "$shots/${picture%.png}-diff.png" 2>&1 >/dev/null || true)
  [ "$pixels" = 0 ] || differ+=("$picture: $pixels pixels differ (${into}/${picture%.png}-diff.png)")
done
if [ ${#differ[@]} -gt 0 ]; then
  echo "screenshots: these pictures differ from the rendering; if the change is meant, take them anew" \
    "(scripts/screenshots.sh${dpi:+ --dpi $dpi}) and look at them before committing:" >&2
  for line in "${differ[@]}"; do echo "  $committed/$line" >&2; done
  exit 1
fi
echo "--- the ${#taken[@]} pictures${dpi:+ at $dpi dpi} are as committed in $committed/"
