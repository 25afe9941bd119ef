#!/usr/bin/env bash
# Runs a command in the emulated x86-64 test machine, where wine32 can run the
# i686 build (this machine's kernel cannot execute 32-bit code). The command
# runs as root from a copy of this clone at the same absolute path, so CTest's
# absolute paths hold; the copy holds the sources and build/windows as built
# here (the machine has no compilers: nothing is configured or built there).
#
#   scripts/guest-run.sh [--bring PATH]... [--minutes N] -- COMMAND
#
#   COMMAND       a bash command line, run from the clone's copy
#   --bring PATH  after the run, copy the machine's PATH (a file or folder of
#                 the clone, e.g. screenshots) back over the same place here
#   --minutes N   deadline for the whole run (default 75): past it the machine
#                 is powered off and the run fails
#   --wine10      also attach the Wine 10 root (scripts/wine10-root.sh
#                 --image) as a third disk, read through a snapshot; the
#                 command finds it in WINE10_ROOT (WINE_FLAVOUR=wine10)
#
# The machine (scripts/guest/boot.sh) boots from the cached image of
# scripts/guest-image.sh through a snapshot (the image is never written), with
# the copy on a second disk made here with mke2fs -d (programs read from a 9p
# share come back with zeros past their first MiB). Wine prefixes start as
# copies of the ones the image holds (WINE_PREFIX_TEMPLATES). Its console streams here; the exit status comes back on it, and
# the last console lines are printed when the machine does not come up or
# does not end in time. The run's files stay in build/guest-run (console.log,
# output.log; GUEST_RUN_DIR=DIR for another folder, e.g. for a second run at
# the same time).
set -euo pipefail
cd "$(dirname "$0")/.."
clone=$PWD

bring=()
minutes=75
wine10=
while [ $# -gt 0 ]; do
  case "$1" in
    --bring) bring+=("$2"); shift ;;
    --minutes) minutes=$2; shift ;;
    --wine10) wine10=1 ;;
    --) shift; break ;;
    *) echo "guest-run: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: guest-run.sh [--bring PATH]... [--minutes N] -- COMMAND" >&2; exit 2; }
command=$*

fail() { echo "guest-run: FAILED: $*" >&2; exit 1; }
[ -d build/windows ] || fail "build/windows is missing: build the windows preset first"
command -v qemu-system-x86_64 >/dev/null || fail "qemu-system-x86_64 is missing (scripts/install-deps.sh installs it)"

image=$(bash scripts/guest-image.sh | tail -n 1) || fail "the test machine's image could not be built"
[ -f "$image/rootfs.img" ] || fail "no image at '$image'"

wine10_img=
if [ -n "$wine10" ]; then
  wine10_img=$(bash scripts/wine10-root.sh --image) || fail "the Wine 10 root could not be made"
fi

# The run disk: the image's init hands over to run-init on it.
run=${GUEST_RUN_DIR:-$clone/build/guest-run}
rm -rf "$run"
mkdir -p "$run/disk/tree/build" "$run/disk/results"
started=$SECONDS
echo "guest-run: copying the clone and build/windows onto the run disk"
copy() {  # hard links where the file system allows (nothing is written there)
  cp -al "$1" "$2" 2>/dev/null || cp -a "$1" "$2"
}
for entry in * .[!.]*; do
  case "$entry" in build | .git | screenshots | '.[!.]*') continue ;; esac
  [ -e "$entry" ] && copy "$entry" "$run/disk/tree/"
done
mkdir -p "$run/disk/tree/build/windows"
for entry in build/windows/* build/windows/.[!.]*; do
  [ -e "$entry" ] || continue
  # Wine prefixes and scratch of earlier runs stay behind: the machine makes its own.
  case "${entry#build/windows/}" in wineprefix* | search-layouts | full-disk | screenshot-handshake) continue ;; esac
  copy "$entry" "$run/disk/tree/build/windows/"
done
install -m 755 scripts/guest/run-init "$run/disk/init"
printf 'clone=%q\n' "$clone" >"$run/disk/env"
printf '%s\n' "$command" >"$run/disk/command"
used=$(du -sm "$run/disk" | cut -f1)
# Room for the stage's Wine prefixes (about 600 MiB for a 32-bit one, 1.3 GiB
# for a 64-bit one; the whole Windows stage makes six or seven) and the tests'
# scratch files; the file is sparse.
mke2fs -q -F -t ext4 -L updater-run -d "$run/disk" "$run/run.img" "$(( used + 10240 ))M" ||
  fail "could not make the run disk"
rm -rf "$run/disk"
echo "guest-run: run disk ready ($used MiB) in $(( SECONDS - started )) s; booting"

console=$run/console.log
. scripts/guest/boot.sh
guest_boot "$image" on "$run/run.img" "$console" "$run/qemu.log" "$wine10_img"
trap guest_stop EXIT

# The console, as it comes (the serial line ends its lines with CR LF).
tail -n +1 -f --pid="$guest_qemu" "$console" | sed -u 's/\r$//' &
follower=$!

last_lines() {
  sleep 1
  kill "$follower" 2>/dev/null || true
  echo "--- the last lines of the test machine's console ($console):" >&2
  tr -d '\r' <"$console" | tail -n 30 >&2
  if [ -s "$run/qemu.log" ]; then echo "--- qemu:" >&2; tail -n 10 "$run/qemu.log" >&2; fi
}

boot_seconds=${GUEST_BOOT_SECONDS:-240}
watch=0
guest_wait "$console" "$boot_seconds" $((minutes * 60)) || watch=$?
case $watch in
  1) last_lines; fail "the test machine did not come up within $boot_seconds s" ;;
  2) last_lines; fail "the test machine did not finish within $minutes minutes: powered off" ;;
esac
sleep 0.5
kill "$follower" 2>/dev/null || true
wait "$follower" 2>/dev/null || true

status=$(guest_status "$console")
if [ -z "$status" ]; then
  last_lines
  fail "the test machine stopped without reporting an exit status"
fi

# What the command left behind: its output, and what --bring names.
debugfs -R "dump /results/output.log $run/output.log" "$run/run.img" >/dev/null 2>&1 || true
for path in "${bring[@]}"; do
  rm -rf "$run/brought"
  mkdir -p "$run/brought"
  if debugfs -R "rdump /tree/$path $run/brought" "$run/run.img" >/dev/null 2>&1 &&
    [ -e "$run/brought/$(basename "$path")" ]; then
    mkdir -p "$(dirname "$path")"
    rm -rf "$path"
    mv "$run/brought/$(basename "$path")" "$path"
    echo "guest-run: brought back $path"
  else
    echo "guest-run: the test machine left no $path"
  fi
done
rm -rf "$run/brought"
[ -n "${GUEST_KEEP_DISK:-}" ] || rm -f "$run/run.img"

echo "guest-run: the test machine ran $(( SECONDS - started )) s"
if [ "$status" -ne 0 ]; then
  fail "the command in the test machine ended with exit status $status (output: $run/output.log)"
fi
