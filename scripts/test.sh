#!/usr/bin/env bash
# Runs every test of the project on a fresh Debian 12 machine (as root, no
# display needed): installs what is missing, then builds and tests each preset.
#   scripts/test.sh            everything
#   scripts/test.sh host ...   only the named stages (host, asan, fuzz, windows,
#                              windows-wine10: the layout and end-to-end tests
#                              again under Wine 10)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(host asan fuzz windows windows-wine10)

jobs=$(nproc)

preset() {  # configure, build and test one preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1"
}

for stage in "${stages[@]}"; do
  echo "=== $stage"
  case "$stage" in
    host) preset host ;;
    asan) preset host-asan ;;
    fuzz) bash fuzz/run.sh ;;
    windows) bash scripts/windows-tests.sh ;;
    windows-wine10) WINE_FLAVOUR=wine10 bash scripts/windows-tests.sh ;;
    *) echo "unknown stage: $stage" >&2; exit 2 ;;
  esac
done
echo "=== all tests passed"
