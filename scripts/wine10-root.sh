#!/usr/bin/env bash
# The second Wine's root: a Debian 13 tree with Wine 10 (wine32, and wine64
# for 64-bit prefixes), the Japanese locale and the same fonts as the host's
# Wine 8, in which scripts/wine10-exec runs Windows programs
# (WINE_FLAVOUR=wine10). Wine 10 stretches the windows of programs that
# declare no DPI awareness, as Windows 8.1 to 11 do; Debian 12 has only Wine 8.
#
#   scripts/wine10-root.sh           make the root unless it is cached; prints its folder
#   scripts/wine10-root.sh --image   the same, and an ext4 image of it beside it
#                                    (<root>.img, made once), for the emulated test
#                                    machine (scripts/guest-run.sh --wine10); prints
#                                    the image's path
#
# Made once per machine into ${UPDATER_WINE10_CACHE:-/var/cache/updater-wine10},
# outside the clone, keyed by a hash of its recipe (the suite, the packages
# and what is done in the root): a changed recipe makes a new root and the old
# ones go. It is built in a temporary folder and renamed
# when complete, so a killed build never leaves a root that counts as made;
# its mounts (/proc, /dev for apt) live in a private mount namespace and end
# with it. Debian 13's packages are kept in the cache's debs/ for the next
# build (the host's apt cache holds Debian 12's: one of the root's 439
# packages). Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${UPDATER_WINE10_CACHE:-/var/cache/updater-wine10}
suite=trixie
packages=(
  wine wine32:i386 locales
  # a 64-bit prefix runs the i686 build under WoW64, as Proton, Lutris and
  # Bottles do
  wine64
  # Wine's X11 driver loads these (recommends of Wine, left out with the rest
  # of them: sound, GStreamer, OpenGL), in both architectures: a 64-bit
  # prefix's desktop process is a 64-bit one
  libxrender1:i386 libxrandr2:i386 libxinerama1:i386 libxcursor1:i386 libxi6:i386
  libxcomposite1:i386 libxfixes3:i386 libxext6:i386 libfreetype6:i386 libfontconfig1:i386
  libxrender1 libxrandr2 libxinerama1 libxcursor1 libxi6
  libxcomposite1 libxfixes3 libxext6 libfreetype6 libfontconfig1
  # the faces the host's Wine 8 has
  fonts-ipafont-gothic fonts-noto-cjk fonts-wine
)

# The build itself, run again by this script in a mount namespace of its own.
if [ "${1:-}" = --build-in ]; then
  tree=$2
  in_root() { chroot "$tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }
  mount --rbind /proc "$tree/proc"
  mount --rbind /dev "$tree/dev"
  printf '#!/bin/sh\nexit 101\n' >"$tree/usr/sbin/policy-rc.d"  # no services start
  chmod +x "$tree/usr/sbin/policy-rc.d"
  in_root dpkg --add-architecture i386
  in_root apt-get update -qq
  in_root apt-get install -y -qq --no-install-recommends "${packages[@]}"
  sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' "$tree/etc/locale.gen"
  grep -q '^ja_JP.UTF-8 UTF-8' "$tree/etc/locale.gen" || echo 'ja_JP.UTF-8 UTF-8' >>"$tree/etc/locale.gen"
  in_root locale-gen
  rm -f "$tree/usr/sbin/policy-rc.d"
  exit 0
fi
# (The recipe ends here: what is above, from the suite on, makes the key.)
key=$(sed -n '/^suite=/,/^# (The recipe ends here/p' scripts/wine10-root.sh | sha256sum | cut -c1-16)
root=$cache/$key

say() { echo "wine10-root: $*" >&2; }
fail() { echo "wine10-root: FAILED: $*" >&2; exit 1; }
sound() { [ -f "$1/.wine10-root" ] && [ -x "$1/usr/lib/wine/wine" ]; }

# --image: the root's disk image, made through a temporary file and renamed.
if [ "${1:-}" = --image ]; then
  root=$(bash "$0")
  if [ ! -f "$root.img" ]; then
    command -v mke2fs >/dev/null || fail "mke2fs is missing (scripts/install-deps.sh installs it)"
    exec 9>"$cache/.lock"
    flock 9
    if [ ! -f "$root.img" ]; then
      say "making the root's disk image $root.img"
      used=$(du -sm --one-file-system "$root" | cut -f1)
      # Room for Wine's scratch files in the root's /tmp; the file is sparse.
      mke2fs -q -F -t ext4 -L wine10-root -d "$root" "$root.img.new" "$(( used + used / 4 + 256 ))M" >&2 ||
        fail "could not make the root's disk image"
      mv "$root.img.new" "$root.img"
    fi
  fi
  echo "$root.img"
  exit 0
fi

if sound "$root"; then echo "$root"; exit 0; fi
[ "$(id -u)" -eq 0 ] || fail "making the Wine 10 root needs root (debootstrap, chroot)"
command -v debootstrap >/dev/null || fail "debootstrap is missing (scripts/install-deps.sh installs it)"
mkdir -p "$cache/debs"
exec 9>"$cache/.lock"
flock 9  # one build at a time; a second caller waits and then reuses it
if sound "$root"; then echo "$root"; exit 0; fi
# What a killed build left (its mounts ended with its namespace).
rm -rf --one-file-system "$cache"/.build-* "$root"

mirror=$(scripts/apt-mirror) || fail "no Debian mirror in this machine's apt sources"
work=$(mktemp -d "$cache/.build-$key.XXXXXX")
tree=$work/root
log=$work/build.log
trap 'rm -rf --one-file-system "$work"' EXIT
started=$SECONDS
step() {  # step WHAT COMMAND...: one progress line, the details in the log
  say "$1 ($(( SECONDS - started )) s so far)"
  if ! "${@:2}" >>"$log" 2>&1; then
    tail -n 25 "$log" >&2
    fail "$1"
  fi
}

say "making the Debian 13 root $key with Wine 10 in $cache (4 to 9 minutes on 2 busy cores)"
# Packages an earlier build downloaded are not fetched again.
seed() {
  mkdir -p "$tree/var/cache/apt/archives/partial"
  local deb
  for deb in "$cache"/debs/*.deb; do
    [ -f "$deb" ] && ln -f "$deb" "$tree/var/cache/apt/archives/"
  done
  return 0
}
step "seeding the package cache" seed
step "debootstrap $suite from $mirror" debootstrap --variant=minbase --arch=amd64 "$suite" "$tree" "$mirror"
step "installing Wine 10 and the fonts" unshare --mount --propagation private "$0" --build-in "$tree"
keep_debs() {
  rm -rf "$cache/debs.new" && mkdir "$cache/debs.new" &&
    ln "$tree"/var/cache/apt/archives/*.deb "$cache/debs.new/" &&
    rm -rf "$cache/debs" && mv "$cache/debs.new" "$cache/debs" &&
    rm -rf "$tree"/var/cache/apt/archives/*.deb "$tree"/var/lib/apt/lists/*
}
step "keeping the packages for the next build" keep_debs
wine_version="wine $(chroot "$tree" dpkg-query -W -f='${Version}' wine32:i386)"
echo "$key $wine_version" >"$tree/.wine10-root"

# In place atomically; roots of older recipes go.
for old in "$cache"/*; do
  case "$old" in "$cache/debs" | "$root" | "$root.img") continue ;; esac
  rm -rf --one-file-system "$old"
done
mv "$tree" "$root"
say "root $key made in $(( SECONDS - started )) s: $wine_version, $(du -sh "$root" | cut -f1)"
echo "$root"
