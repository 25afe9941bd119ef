#!/usr/bin/env bash
# Builds what a publisher downloads: a folder, and a .tar.gz and a .zip of it,
#   build/release/paypack-VERSION/
#     paypack        Linux x86_64 (libstdc++ and libgcc linked in), carrying the i686 stub
#     paypack.exe    Windows, i686, static, carrying the same stub
#     GUIDE-ja.txt, GUIDE-en.txt   the publisher's guide (release/)
#     LICENSES/      the licence texts of the runtime libraries linked in, from the
#                    installed Debian packages' copyright files
# and checks the folder as a new user would: paypack -s on the demo game, with
# the stub that the build's SETUP.EXE is made from.
#   scripts/release.sh [--out DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=${2:?}; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "release.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
version=$(sed -n 's/^project(torvelin_updater VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

echo "--- the stub and paypack.exe (preset windows, i686)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target setup_stub paypack demo_game
stub=build/windows/shell/SETUP_STUB.EXE

echo "--- paypack for Linux x86_64"
linux=build/release-linux
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_TOOLS_ONLY=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DPAYPACK_STUB="$PWD/$stub" \
  "-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc -s" >/dev/null
cmake --build "$linux" -j "$jobs" --target paypack

name=paypack-$version
dir=$out/$name
rm -rf "$dir" "$out/$name.tar.gz" "$out/$name.zip"
mkdir -p "$dir/LICENSES"
cp "$linux/tools/paypack/paypack" "$dir/paypack"
cp build/windows/tools/paypack/paypack.exe "$dir/paypack.exe"
cp release/GUIDE-ja.txt release/GUIDE-en.txt "$dir/"

# What is linked in: into paypack.exe (and SETUP.EXE inside both) libstdc++,
# libgcc and the mingw-w64 runtime; into the Linux paypack
# libstdc++ and libgcc of the host's GCC (glibc stays a shared system library).
licence() {  # package, file name in LICENSES/
  local f=/usr/share/doc/$1/copyright
  [ -f "$f" ] || { echo "release.sh: $f is missing (package $1)" >&2; exit 1; }
  cp "$f" "$dir/LICENSES/$2"
}
licence gcc-mingw-w64-base gcc-mingw-w64-libstdc++-libgcc.txt   # with the GCC Runtime Library Exception
licence mingw-w64-i686-dev mingw-w64-runtime.txt
licence gcc-12-base gcc-12-libstdc++-libgcc.txt
cat >"$dir/LICENSES/README.txt" <<TEXT
paypack and paypack.exe, and the SETUP.EXE they write, contain parts of these
libraries, each under the licence in the file named:

  paypack.exe, SETUP.EXE (MinGW-w64, i686):
    libstdc++ and libgcc (GCC 12)     gcc-mingw-w64-libstdc++-libgcc.txt
                                      (GPL 3 with the GCC Runtime Library Exception)
    the mingw-w64 runtime             mingw-w64-runtime.txt
  paypack (Linux x86_64):
    libstdc++ and libgcc (GCC 12)     gcc-12-libstdc++-libgcc.txt
                                      (GPL 3 with the GCC Runtime Library Exception)

The texts are the copyright files of the Debian packages the programs were
built with.
TEXT

# As a new user would: the folder's paypack makes SETUP.EXE from the demo game.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
cp build/windows/tools/demo_game/demo_game.exe "$check/MyGame.exe"
(cd "$check" && "$OLDPWD/$dir/paypack" -s -q MyGame.exe)
cmp -s <(head -c 2 "$check/SETUP.EXE") <(printf MZ) || { echo "release.sh: paypack -s gave no SETUP.EXE" >&2; exit 1; }
"$dir/paypack" -V >/dev/null

# Archives with fixed owners, order and times: the same tree gives the same bytes.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
find "$dir" -exec touch -h -d "@$stamp" {} +
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" -C "$out" -czf "$out/$name.tar.gz" "$name"
(cd "$out" && find "$name" | LC_ALL=C sort | zip -q -X -@ "$name.zip")

echo "--- $dir"
ls -l "$dir" "$dir/LICENSES"
echo "stub carried: $(stat -c %s "$stub") bytes (i686 SETUP.EXE without a payload)"
ls -l "$out/$name.tar.gz" "$out/$name.zip"
