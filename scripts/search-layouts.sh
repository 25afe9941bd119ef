# Shared by scripts/search-tests.sh and scripts/search-bench.sh (sourced, not
# run): the folder search under Wine in drive layouts of its own. Wine reads
# drive types only when its server starts, so every layout links scratch
# folders as drive letters, sets their types in HKLM\Software\Wine\Drives,
# restarts the server and runs its programs. The prefix is one of its own
# (build/<preset>/wineprefix-search): it has no Z: (the whole host file
# system), and C: is typed as a CD-ROM unless a layout says otherwise, so that
# only the scratch drives are fixed disks.
#
# The programs are those of the Wine flavour that scripts/wine-env.sh picks
# (i686 under wine32, or the x86_64 build under wine64). Run with
# SEARCH_TESTS_BUILT=1 (scripts/windows-tests.sh), the flavour is taken as
# built; otherwise it is built first. LAYOUTS="NAME ..." runs only the named
# layouts.

. scripts/wine-env.sh
. scripts/product-names.sh

# The layouts' prefix, after wine_pick_flavour.
search_layouts_prefix() {
  echo "$WINE_BUILD/wineprefix-search$WINE_PREFIX_SUFFIX"
}

# search_layouts_begin PROGRAM...: the flavour built, the prefix made, the
# programs (paths in the build) copied into C:\bin, an X server when there is
# none; everything stopped when the script ends.
search_layouts_begin() {
  wine_pick_flavour
  if [ -z "${SEARCH_TESTS_BUILT:-}" ]; then
    local jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
    cmake --preset "$WINE_PRESET" >/dev/null
    cmake --build --preset "$WINE_PRESET" -j "$jobs"
  fi
  WINE_PREFIX=$(search_layouts_prefix)
  drives=$WINE_BUILD/search-layouts/drives
  mkdir -p "$drives"
  trap wine_stop EXIT
  wine_run --init
  rm -f "$WINE_PREFIX/dosdevices/z:"
  mkdir -p "$WINE_PREFIX/drive_c/bin"
  cp "$@" "$WINE_PREFIX/drive_c/bin/"
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    WINE_DISPLAY_FROM=60 wine_start_xvfb
  fi
}

# layout NAME "c:cdrom d:hd ..." -- COMMAND...: fresh empty folders for the
# named letters (C: stays the prefix's own), their types, a restarted server,
# then the command. fixture_NAME, when the script defines it, fills the
# layout's folders (its argument) first. Skipped when LAYOUTS leaves NAME out.
layout() {
  local name=$1 specs=$2
  shift 3
  if [ -n "${LAYOUTS:-}" ] && [[ " $LAYOUTS " != *" $name "* ]]; then return 0; fi
  wine_server -k 2>/dev/null || true
  wine_server -w 2>/dev/null || true
  rm -rf "${drives:?}/$name"
  mkdir -p "$drives/$name"
  local reg=$drives/$name.reg
  printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\r\n' >"$reg"
  local l
  for l in a b d e f g h i j k l m n o p q r s t u v w x y; do rm -f "$WINE_PREFIX/dosdevices/$l:"; done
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
      ln -s "$drives/$name/$l" "$WINE_PREFIX/dosdevices/$l:"
    fi
  done
  if declare -F "fixture_$name" >/dev/null; then "fixture_$name" "$drives/$name"; fi
  # The .reg file through the prefix's C: drive, since Z: is gone.
  cp "$reg" "$WINE_PREFIX/drive_c/layout.reg"
  wine_run regedit /S 'C:\layout.reg' >/dev/null 2>&1
  wine_server -w
  echo "=== layout $name: $specs"
  "$@"
}

# search_program PROGRAM ARGS...: a program of C:\bin, started in C:\ with
# SETUP_EXE naming the copied SETUP.EXE.
search_program() {
  local exe=$1
  shift
  (cd "$WINE_PREFIX/drive_c" && SETUP_EXE='C:\bin\SETUP.EXE' wine_run "C:\\bin\\$exe" "$@")
}

# run PROGRAM ARGS...: search_program, a failure counted in `failed`.
failed=0
run() {
  search_program "$@" || failed=$((failed + 1))
}
