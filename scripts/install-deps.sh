#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need, and
# the Japanese locale that Wine takes its ANSI code page (932) from.
# Idempotent: a machine that already has everything is left alone and nothing
# is downloaded. Runs as root (CI) or through sudo.
set -euo pipefail

packages=(
  # host build, tests, benchmark, fuzzing
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  liblz4-dev zlib1g-dev libzstd-dev
  # the Windows build and its tests under Wine
  g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
  # the x86_64 build of the same sources under wine64 (opt-in: UPDATER_X64_TESTS=1)
  g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
  wine wine32 wine64
  xvfb xdotool x11-utils imagemagick
  fonts-ipafont-gothic fonts-noto-cjk fonts-wine
  locales
  # where the host cannot execute 32-bit code, the i686 build's tests run under
  # wine32 in an emulated x86-64 machine (scripts/guest-image.sh, guest-run.sh)
  qemu-system-x86 debootstrap e2fsprogs
  # signing SETUP.EXE (scripts/sign.sh and its tests), the release archives;
  # a key on a token goes through OpenSSL's PKCS#11 engine, and the tests make
  # a software token (SoftHSM) and read its key's URI with p11tool
  osslsigncode openssl zip
  libengine-pkcs11-openssl softhsm2 gnutls-bin
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  # wine32 is an i386 package: ask for it with its architecture.
  q=$p
  [ "$p" = wine32 ] && q=wine32:i386
  if ! dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  as_root apt-get update -qq
  # With recommends: Wine's X11 driver wants libxrender, libxrandr and the
  # like, and fonts-wine holds the system fonts its windows are drawn with.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "install-deps: generating ja_JP.UTF-8"
  as_root sed -i 's/^# *\(ja_JP\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen >/dev/null
fi
