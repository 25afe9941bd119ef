#!/usr/bin/env bash
# The size of the stub that paypack -s fills in (the i686 SETUP.EXE without a
# payload), beside an empty NSIS installer made in the same run where makensis
# is installed, and what it is made of: its sections, the largest contributors
# by object file from the linker map, and what the check of the game
# executable before an update (paypack -s --replaces) brings in files of its
# own. Ends with the room left under the stub's limit, and fails above it (the
# Windows test stage runs it).
#   scripts/stub-size.sh [--top N]
set -euo pipefail
cd "$(dirname "$0")/.."
top=20
limit_kib=168
[ "${1:-}" = --top ] && top=${2:?}

bash scripts/install-deps.sh >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows --target setup_stub >/dev/null
stub=build/windows/shell/SETUP_STUB.EXE
map=build/windows/shell/SETUP_STUB.map
size=$(stat -c %s "$stub")

# Another installer maker's stub, for scale, measured in this run or not at
# all: an NSIS installer of an empty script where makensis (Debian's nsis) is
# installed; Inno Setup's compiler runs on Windows only.
nsis="makensis not installed: not measured"
if command -v makensis >/dev/null; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  printf 'Unicode true\nOutFile "%s/empty.exe"\nSection\nSectionEnd\n' "$scratch" >"$scratch/empty.nsi"
  if makensis -V1 "$scratch/empty.nsi" >/dev/null 2>&1; then
    nsis=$(awk -v s="$(stat -c %s "$scratch/empty.exe")" 'BEGIN { printf "%7.1f", s / 1024 }')
  else
    nsis="makensis failed on an empty script: not measured"
  fi
  nsis_name="NSIS $(makensis -VERSION | sed 's/^v//; s/-.*//') (empty, Unicode)"
fi
printf 'Stub sizes (KiB)\n'
awk -v s="$size" 'BEGIN { printf "  %-34s %7.1f\n", "SETUP_STUB.EXE (i686, this build)", s / 1024 }'
printf '  %-34s %s\n' "${nsis_name:-NSIS}" "$nsis"
printf '  %-34s %s\n' "Inno Setup" "not measured (its compiler runs on Windows)"
printf '  %-34s %7.1f\n' "limit" "$limit_kib"
echo
echo "Sections"
i686-w64-mingw32-objdump -h "$stub" | awk 'function hex(s,   v, i) { s = tolower(s); sub(/^0x/, "", s); v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }
/^ +[0-9]+ \./ { printf "  %-10s %8d\n", $2, hex($3) }'
echo
echo "Largest contributors (bytes of code, data and unwind tables, by object file)"
# Input sections in the map that the link kept: " .name  0xADDR  0xSIZE  file"
# (the name may stand on a line of its own, the rest on the next).
by_object() {
  awk 'function hex(s,   v, i) { s = tolower(s); sub(/^0x/, "", s); v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }
  /^Linker script and memory map/ { kept = 1 }
  !kept { next }
  /^ \.[^ ]+$/ { pending = $1; next }
  {
    if (pending != "" && $1 ~ /^0x/) { name = pending; addr = $1; sz = $2; file = $3 }
    else if ($1 ~ /^\./ && $2 ~ /^0x/ && $3 ~ /^0x/) { name = $1; addr = $2; sz = $3; file = $4 }
    else { pending = ""; next }
    pending = ""
    if (name ~ /^\.(debug|stab)/ || file == "") next
    n = split(file, parts, "/"); obj = parts[n]
    total[obj] += hex(sz)
  }
  END { for (o in total) if (total[o] > 0) printf "%8d  %s\n", total[o], o }
' "$map" | sort -rn
}
by_object | sed -n "1,${top}p"  # reads to the end: head would leave sort a broken pipe
echo
echo "The check of the game executable (SHA-256, the accepted originals), in files of its own"
by_object | awk '/\((sha256|originals)\.cpp\.obj\)$/ { print; sum += $1 } END { printf "%8d  in all\n", sum }'
echo
room=$((limit_kib * 1024 - size))
if [ "$room" -lt 0 ]; then
  echo "stub-size: SETUP_STUB.EXE is $size bytes, $((-room)) over the limit of $limit_kib KiB" >&2
  exit 1
fi
awk -v room="$room" -v limit="$limit_kib" \
  'BEGIN { printf "Room left under the limit of %d KiB: %d bytes (%.1f KiB)\n", limit, room, room / 1024 }'
