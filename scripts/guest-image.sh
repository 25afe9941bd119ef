#!/usr/bin/env bash
# The emulated test machine's disk image: a Debian 12 amd64 system with i386
# multiarch and wine32, booted by scripts/guest-run.sh under qemu. Built once
# per machine into a cache outside the clone, keyed by a hash of its recipe
# (this script, scripts/guest/packages, init and prefix-init): a changed
# recipe builds a new image, and an image found damaged is removed and built
# again. The image holds a ready 32-bit and a ready 64-bit Wine prefix, made by
# booting it once, since wineboot takes minutes in the emulated machine.
#
#   scripts/guest-image.sh      build the image unless a sound one is cached;
#                               prints the image's folder as its last line
#
# The cache is ${UPDATER_GUEST_CACHE:-/var/cache/updater-guest}; `rm -rf` it
# to clear it. An image folder holds rootfs.img (raw ext4, booted read-only
# through a qemu snapshot), vmlinuz, initrd.img and a stamp with their sizes
# and checksums. A build takes about 6 to 10 minutes on 2 cores (debootstrap,
# then apt-get in a chroot; the host's apt cache is hard-linked in first, so
# packages the host already has are not downloaded again) and needs root.
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${UPDATER_GUEST_CACHE:-/var/cache/updater-guest}
recipe=(scripts/guest-image.sh scripts/guest/packages scripts/guest/init scripts/guest/prefix-init)
key=$(cat "${recipe[@]}" | sha256sum | cut -c1-16)
image=$cache/$key
templates=/var/lib/updater-guest  # the prefixes in the image: wineprefix-win32, -win64

say() { echo "guest-image: $*" >&2; }
fail() { echo "guest-image: FAILED: $*" >&2; exit 1; }

# The stamp records what a finished build left; anything else is damage.
image_sound() {
  local dir=$1
  [ -f "$dir/stamp" ] || return 1
  local f
  for f in rootfs.img vmlinuz initrd.img; do [ -f "$dir/$f" ] || return 1; done
  [ "$(stat -c %s "$dir/rootfs.img")" = "$(sed -n 's/^rootfs.img size //p' "$dir/stamp")" ] || return 1
  (cd "$dir" && grep -E '^[0-9a-f]{64}  (vmlinuz|initrd.img)$' stamp | sha256sum --quiet -c -) >/dev/null 2>&1 || return 1
  # A full read-only check of the file system: a few seconds.
  e2fsck -fn "$dir/rootfs.img" >/dev/null 2>&1 || return 1
  local arch
  for arch in win32 win64; do
    debugfs -R "stat $templates/wineprefix-$arch/system.reg" "$dir/rootfs.img" 2>/dev/null | grep -q '^Inode:' || return 1
  done
}

[ "$(id -u)" -eq 0 ] || fail "building the test machine's image needs root (debootstrap, chroot)"
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9  # one build at a time; a second caller waits and then reuses it

# What a killed build left: its chroot's mounts first, then its files.
drop_tree() {
  local m
  for m in $(findmnt -rn -o TARGET | grep -F "$1/" | sort -r); do umount -l "$m" || true; done
  rm -rf --one-file-system "$1"
}
for stale in "$cache"/.build-*; do
  [ -e "$stale" ] && drop_tree "$stale"
done

if [ -d "$image" ]; then
  if image_sound "$image"; then
    say "cached image $image"
    echo "$image"
    exit 0
  fi
  say "cached image $image is damaged: removing it and building it again"
  rm -rf "$image"
fi

for tool in debootstrap mke2fs e2fsck chroot; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

# The mirror and suites this machine's own apt uses.
mirror=
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  mirror=$(awk '/^URIs:/ {print $2; exit}' "$f")
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" && $0 !~ /security/ {print $2; exit}' /etc/apt/sources.list)
fi
[ -n "$mirror" ] || fail "no Debian mirror in this machine's apt sources"

work=$(mktemp -d "$cache/.build-$key.XXXXXX")
tree=$work/tree
log=$work/build.log
started=$SECONDS
unmount_chroot() {
  local m
  for m in dev/pts dev proc sys; do
    if mountpoint -q "$tree/$m" 2>/dev/null; then umount -l "$tree/$m" || true; fi
  done
}
cleanup() {
  unmount_chroot
  drop_tree "$work"
}
trap cleanup EXIT
step() {  # step NAME COMMAND...: one progress line, the details in the log
  say "$1 ($(( SECONDS - started )) s so far)"
  local rc
  # A subshell outside any condition, so that errexit holds in it.
  set +e
  (set -e; "${@:2}") >>"$log" 2>&1
  rc=$?
  set -e
  if [ "$rc" -ne 0 ]; then
    echo "--- last lines of $log:" >&2
    tail -n 25 "$log" >&2
    fail "$1"
  fi
}
in_chroot() { chroot "$tree" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }
# Our own initramfs settings are written before the package that owns them.
apt_install() { in_chroot apt-get install -y -qq -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "$@"; }

say "building the test machine's image $key into $cache (about 6 to 10 minutes)"

# Packages the host already downloaded are not fetched again.
seed_apt_cache() {
  mkdir -p "$tree/var/cache/apt/archives/partial"
  local deb
  for deb in /var/cache/apt/archives/*.deb; do
    [ -f "$deb" ] || continue
    ln "$deb" "$tree/var/cache/apt/archives/" 2>/dev/null || cp "$deb" "$tree/var/cache/apt/archives/"
  done
}
step "seeding the apt cache from the host's" seed_apt_cache
step "debootstrap bookworm from $mirror" \
  debootstrap --variant=minbase --arch=amd64 bookworm "$tree" "$mirror"

configure_chroot() {
  cp /etc/apt/sources.list "$tree/etc/apt/" 2>/dev/null || true
  if compgen -G '/etc/apt/sources.list.d/*' >/dev/null; then
    cp /etc/apt/sources.list.d/* "$tree/etc/apt/sources.list.d/"
  fi
  # No services start inside the chroot.
  printf '#!/bin/sh\nexit 101\n' >"$tree/usr/sbin/policy-rc.d"
  chmod +x "$tree/usr/sbin/policy-rc.d"
  # An initramfs with the drivers for the machine's disks only: made in
  # seconds rather than minutes, and quicker to boot.
  mkdir -p "$tree/etc/initramfs-tools/conf.d"
  printf 'virtio_pci\nvirtio_blk\next4\n' >>"$tree/etc/initramfs-tools/modules"
  echo 'MODULES=list' >"$tree/etc/initramfs-tools/conf.d/updater-guest"
  mount -t proc proc "$tree/proc"
  mount -t sysfs sys "$tree/sys"
  mount --bind /dev "$tree/dev"
  mount --bind /dev/pts "$tree/dev/pts"
  in_chroot dpkg --add-architecture i386
  in_chroot apt-get update -qq
}
step "configuring the chroot" configure_chroot
mapfile -t packages < <(grep -v '^#' scripts/guest/packages | grep -v '^ *$')
step "installing ${#packages[*]} packages (wine32, Xvfb, fonts, cmake, ...)" \
  apt_install "${packages[@]}"
# Last, so that its initramfs is made once.
step "installing the kernel" apt_install --no-install-recommends linux-image-amd64

finish_tree() {
  sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' "$tree/etc/locale.gen"
  grep -q '^ja_JP.UTF-8 UTF-8' "$tree/etc/locale.gen" || echo 'ja_JP.UTF-8 UTF-8' >>"$tree/etc/locale.gen"
  in_chroot locale-gen
  install -m 755 scripts/guest/init "$tree/sbin/updater-init"
  echo updater-guest >"$tree/etc/hostname"
  in_chroot apt-get clean
  rm -rf "$tree"/var/lib/apt/lists/* "$tree/usr/sbin/policy-rc.d"
  unmount_chroot
  local kernel initrd
  kernel=$(ls "$tree"/boot/vmlinuz-* | sort -V | tail -1)
  initrd=$(ls "$tree"/boot/initrd.img-* | sort -V | tail -1)
  [ -f "$kernel" ] && [ -f "$initrd" ] || { echo "no kernel or initramfs in the tree"; return 1; }
  cp "$kernel" "$work/vmlinuz"
  cp "$initrd" "$work/initrd.img"
}
step "finishing the tree (locale, init)" finish_tree

make_rootfs() {
  local used
  used=$(du -sm "$tree" | cut -f1)
  # Room for the two Wine prefixes the one boot makes (a 64-bit one holds
  # both architectures' system files) and the kernel's and Wine's scratch
  # files; the image is sparse.
  mke2fs -q -F -t ext4 -L updater-guest -d "$tree" "$work/rootfs.img" "$(( used + used / 4 + 1536 ))M"
  drop_tree "$tree"
  {
    echo "key $key"
    echo "rootfs.img size $(stat -c %s "$work/rootfs.img")"
    (cd "$work" && sha256sum vmlinuz initrd.img)
  } >"$work/stamp"
}
step "making the root file system image" make_rootfs

# The one boot, with the root file system writable: the Wine prefixes.
make_prefix() {
  mkdir -p "$work/boot/disk"
  install -m 755 scripts/guest/prefix-init "$work/boot/disk/init"
  mke2fs -q -F -t ext4 -d "$work/boot/disk" "$work/boot/run.img" 16M
  . scripts/guest/boot.sh
  guest_boot "$work" off "$work/boot/run.img" "$work/boot/console.log" "$work/boot/qemu.log"
  local watch=0
  guest_wait "$work/boot/console.log" 240 1800 || watch=$?
  tr -d '\r' <"$work/boot/console.log"
  case $watch in
    1) echo "the machine did not come up within 240 s"; return 1 ;;
    2) echo "the machine did not end within 30 minutes"; return 1 ;;
  esac
  [ "$(guest_status "$work/boot/console.log")" = 0 ] || { echo "making the prefix failed"; return 1; }
  # Replays the journal should the power-off have come before it was clean.
  e2fsck -fy "$work/rootfs.img" || [ $? -le 1 ] || return 1
  rm -rf "$work/boot"
  sed -i "s/^rootfs.img size .*/rootfs.img size $(stat -c %s "$work/rootfs.img")/" "$work/stamp"
}
step "booting it once to make the 32-bit and the 64-bit Wine prefix (minutes: wineboot under emulation)" make_prefix
image_sound "$work" || fail "the image just built does not pass its own check"

# In place atomically; older images of other recipes go.
for old in "$cache"/*; do
  [ -d "$old" ] && [ "$old" != "$image" ] && rm -rf "$old"
done
mv "$work" "$image"
trap - EXIT
say "image $key built in $(( SECONDS - started )) s"
echo "$image"
